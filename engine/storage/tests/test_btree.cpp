// The B*-tree index engine: node layout, the key size check, splits, searches with every action,
// the uniqueness rules, deletion down to an empty tree, paths that follow changes of their leaf,
// walks over ranges and record numbers, and damaged nodes refused with the engine's error rather
// than followed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;
using TPath = TnxStaticKeyBstarTreeIndexPath;

TEST(BTreeGeometry, NodeLayoutFollowsKeyAndDuplicates) {
  struct Case {
    std::uint32_t U, KeyLen;
    bool Dups, Refs;
    std::uint16_t Desc, NodeKey, LeafPair, IntPair, MaxLeaf, MaxInt;
  };
  const Case cases[] = {
      // 8 KiB blocks (format 2 keeps 4 bytes), a 12-byte unique key: leaf entries of 20 bytes.
      {8188, 12, false, false, 12, 12, 20, 16, (8188 - 40) / 20, (8188 - 44) / 16},
      // Duplicates carry the reference number in separators too.
      {4092, 12, true, false, 12, 20, 20, 24, (4092 - 40) / 20, (4092 - 44) / 24},
      // The key is the reference number: no number after it.
      {4092, 8, false, true, 8, 8, 8, 12, (4092 - 40) / 8, (4092 - 44) / 12},
      {4092, 8, true, true, 8, 8, 8, 12, (4092 - 40) / 8, (4092 - 44) / 12},
      // Above 32 bytes keys are rounded up to whole 4 bytes; up to 32 they are not.
      {4092, 33, false, false, 36, 36, 44, 40, (4092 - 40) / 44, (4092 - 44) / 40},
      {4092, 31, false, false, 31, 31, 39, 35, (4092 - 40) / 39, (4092 - 44) / 35},
  };
  for (const Case& c : cases) {
    TnxBTreeGeometry g = nxBTreeGeometry(c.U, c.KeyLen, c.Dups, c.Refs);
    SCOPED_TRACE(testing::Message() << "U " << c.U << " key " << c.KeyLen << " dups " << c.Dups << " refs " << c.Refs);
    EXPECT_EQ(g.DescKeyLength, c.Desc);
    EXPECT_EQ(g.NodeKeyLength, c.NodeKey);
    EXPECT_EQ(g.SizeOfLeafNodeKeyPair, c.LeafPair);
    EXPECT_EQ(g.SizeOfInternalNodeKeyPair, c.IntPair);
    EXPECT_EQ(g.MaxLeafNodeKeyCount, c.MaxLeaf);
    EXPECT_EQ(g.MaxInternalNodeKeyCount, c.MaxInt);
    EXPECT_EQ(g.AddKeyRefsToKeys, c.Dups && !c.Refs);
  }
}

TEST(BTreeKeySize, BlockSizeGrowsForLongKeysAndRefusesTooLongOnes) {
  nxSetThreadTimeout(0, true);
  struct Case {
    std::int32_t Chars;
    TnxIndexDups Dups;
    bool Refused;
  };
  // A text key of n characters takes n + 1 bytes and the null mark one more.
  const Case cases[] = {
      // 4 x 4000 + 60 = 16060 bytes: 16 KiB blocks.
      {3998, idNone, false},
      {1000, idNone, false},
      // Separators carry reference numbers: 32 bytes more.
      {1000, idAll, false},
      {100, idAll, false},
      // No block holds four separators of 20000 bytes.
      {19998, idNone, true},
  };
  for (const Case& c : cases) {
    TnxDataDictionary d;
    d.FieldsDescriptor()->AddField("T", "", nxtNullString, c.Chars, 0, false);
    auto* k =
        dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByT", 0, c.Dups, "")->KeyDescriptor());
    k->Add("T");
    TnxIndexDescriptor* idx = d.IndicesDescriptor()->IndexDescriptor(1);
    std::uint32_t keyLen = k->KeyLen();
    ASSERT_EQ(keyLen, std::uint32_t(c.Chars) + 2);
    if (c.Refused) {
      try {
        TnxStaticKeyBstarTreeIndexEngine::CheckValidDescriptor(idx);
        ADD_FAILURE() << "a key of " << keyLen << " bytes was accepted";
      } catch (const EnxStaticKeyBstarTreeIndexEngineException& e) {
        EXPECT_EQ(e.ErrorCode(), DBIERR_NX_MAXKEYSIZE);
        EXPECT_NE(std::string(e.what()).find("#1 ByT"), std::string::npos) << e.what();
      }
      continue;
    }
    TnxStaticKeyBstarTreeIndexEngine::CheckValidDescriptor(idx);
    // The smallest block size whose usable bytes hold four separators and three leaf entries.
    std::uint32_t k4 = keyLen > 32 ? (keyLen + 3) & ~3u : keyLen;
    std::uint32_t need = std::max(4 * k4 + 60 + (c.Dups == idAll ? 32u : 0u), 3 * (k4 + 8) + 40);
    TnxFileDescriptor* fd = idx->IndexFile();
    EXPECT_GE(fd->UsableBlockSize(), need) << keyLen;
    if (fd->BlockSize() > nxbs4k) {
      EXPECT_LT(d.UsableBlockSize(static_cast<TnxBlockSize>(fd->BlockSize() - 1)), need) << "not the smallest size";
    }
    if (c.Chars == 3998) {
      EXPECT_EQ(fd->BlockSize(), nxbs16k);
    }
  }
}

class BTree : public ::testing::Test {
 protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    // Names of 170 characters: 22 entries a node, so trees grow deep quickly (and ByName has an
    // even leaf capacity, ById an odd one).
    Table = std::make_unique<TIndexTable>(*Db, "b.nx1", 170);
    Table->Create();
    T = Db->Begin(false);
  }
  void TearDown() override {
    if (T && !T->Done()) T->Rollback();
    T.reset();
    Table.reset();
    Db.reset();
  }
  TnxStaticKeyBstarTreeIndexEngine& Tree(std::int32_t aIndex) { return Table->Tree(aIndex); }
  std::vector<std::uint8_t> Key(std::int32_t aIndex, const TRow& aRow) {
    TnxBaseKeyEngine* k = Tree(aIndex).KeyEngine();
    std::vector<std::uint8_t> r = Table->Record(aRow), key(k->KeyLength());
    EXPECT_EQ(k->BuildKey(r.data(), key.data(), true, 0), 0u);
    return key;
  }
  std::vector<std::uint8_t> IdKey(std::int32_t aId) { return Key(test::kiById, TRow{aId, {}, {}, ""}); }
  std::vector<std::uint8_t> GrpKey(std::int32_t aGrp) { return Key(test::kiByGrp, TRow{0, aGrp, {}, ""}); }
  std::vector<std::uint8_t> CodeKey(std::optional<std::int32_t> aCode) {
    return Key(test::kiByCode, TRow{0, {}, aCode, ""});
  }
  std::vector<std::uint8_t> NameKey(const std::string& aName) { return Key(test::kiByName, TRow{0, {}, {}, aName}); }
  // Takes aBefore[aPicks[n]] out of the tree in turn, aGone marking what is out; with aNested the
  // removals of the middle third go in a nested level that is rolled back (they come back).
  // aAfter runs after each removal with its number and entry.
  template <class F>
  void RemoveInTurn(TnxStaticKeyBstarTreeIndexEngine& aTree, const std::vector<test::TBTreeEntry>& aBefore,
                    const std::vector<std::size_t>& aPicks, bool aNested, std::vector<bool>& aGone, F aAfter) {
    std::vector<bool> goneBeforeNested;
    for (std::size_t n = 0; n < aPicks.size(); ++n) {
      if (aNested && n == aPicks.size() / 3) {
        goneBeforeNested = aGone;
        T->StartNested(true);
      }
      if (aNested && n == 2 * aPicks.size() / 3) {
        T->Rollback();
        aGone = goneBeforeNested;
      }
      const test::TBTreeEntry& e = aBefore[aPicks[n]];
      ASSERT_TRUE(aTree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << n;
      aGone[aPicks[n]] = true;
      aAfter(n, e);
      if (HasFatalFailure()) return;
    }
  }
  // The entries of aBefore that aGone does not mark.
  static std::vector<test::TBTreeEntry> Left(const std::vector<test::TBTreeEntry>& aBefore,
                                             const std::vector<bool>& aGone) {
    std::vector<test::TBTreeEntry> m;
    for (std::size_t i = 0; i < aBefore.size(); ++i)
      if (!aGone[i]) m.push_back(aBefore[i]);
    return m;
  }
  // Empties an index, fills it with aCount keys in order (ids 0, 2, 4 ..., full leaves, record
  // numbers from aNextRef on), commits and begins again; the tree's check after the fill.
  test::TBTreeCheckResult FillInOrder(std::int32_t aIndex, std::int32_t aCount, std::int64_t& aNextRef) {
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(aIndex);
    tree.DeleteAllKeys(T.get());
    TnxBaseKeyEngine* k = tree.KeyEngine();
    for (std::int32_t i = 0; i < aCount; ++i) {
      std::vector<std::uint8_t> r = Table->Record(TRow{2 * i, {}, {}, "n"}), key(k->KeyLength());
      const std::int64_t ref = aNextRef++;
      EXPECT_EQ(k->BuildKey(r.data(), key.data(), true, ref), 0u);
      EXPECT_TRUE(tree.InsertKey(T.get(), key.data(), nullptr, ref));
    }
    T->Commit();
    T = Db->Begin(false);
    return Check(aIndex);
  }
  test::TBTreeCheckResult Check(std::int32_t aIndex, bool aStrict = true) {
    test::TBTreeCheckOptions o;
    o.StrictFill = aStrict;
    return test::CheckBTreeStructure(Tree(aIndex), T.get(), o);
  }
  std::uint32_t Root(std::int32_t aIndex) {
    return Tree(aIndex).CreateHeaderAccess(T.get(), false, false)->IndexRoot();
  }
  std::uint32_t Pages(std::int32_t aIndex) {
    return Tree(aIndex).CreateHeaderAccess(T.get(), false, false)->IndexPageCount();
  }
  // The first and count of a node as the file holds them.
  std::pair<std::uint32_t, std::uint32_t> Window(std::int32_t aIndex, TnxBlockNumber aNode) {
    auto ha = Tree(aIndex).CreateHeaderAccess(T.get(), false, false);
    TnxBlockHold h;
    h.Block = Tree(aIndex).ReadNode(*ha, aNode, false, h.Method);
    return {nxGetWord(h.Block + nxinFirstSlot), nxGetWord(h.Block + nxinSlotCount)};
  }
  TnxBlockNumber LeafOf(std::int32_t aIndex, const std::vector<std::uint8_t>& aKey, std::int64_t aRef = 0) {
    auto p = Tree(aIndex).CreateIndexPath();
    EXPECT_TRUE(Tree(aIndex).FindKey(T.get(), aKey.data(), 0, 0, aRef, p.get(), skaEqualFirst, nullptr));
    return static_cast<TPath*>(p.get())->bpipPage;
  }
  // Writes bytes into the closed file and opens the table again.
  void Patch(TnxBlockNumber aBlock, std::uint32_t aOffset, const std::vector<std::uint8_t>& aBytes) {
    T->Commit();
    T.reset();
    Table->Close();
    int fd = ::open(Table->Path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, aBytes.data(), aBytes.size(), off_t(aBlock) * 4096 + aOffset), ssize_t(aBytes.size()));
    ::close(fd);
    Table->Open();
    T = Db->Begin(false);
  }
  static std::vector<std::uint8_t> Card(std::uint32_t v) {
    std::vector<std::uint8_t> b(4);
    nxPutCardinal(b.data(), v);
    return b;
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> Table;
  std::unique_ptr<test::TTestTransaction> T;
};

TEST_F(BTree, AscendingKeysFillEveryLeafAndStartTheNextAtItsFirstSlot) {
  // ById with a few leaves under one root; ByName (22 entries a node) deep enough for the internal
  // nodes on the right edge to split as well.
  for (std::int32_t index : {std::int32_t(test::kiById), std::int32_t(test::kiByName)}) {
    SCOPED_TRACE(index);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
    const std::uint32_t m = tree.MaxLeafNodeKeyCount();
    const std::uint32_t n = index == test::kiById ? 3 * m + 1 : 30 * m * 2 + 5;
    auto key = [&](std::uint32_t i) {
      return index == test::kiById ? IdKey(std::int32_t(i)) : NameKey(Format("%06d", static_cast<int>(i)));
    };
    // The first key sits in the middle of its leaf.
    ASSERT_TRUE(tree.InsertKey(T.get(), key(0).data(), nullptr, 1));
    EXPECT_EQ(Window(index, Root(index)), std::make_pair(m / 2, 1u));
    std::uint32_t splits = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
      std::uint32_t pages = Pages(index);
      ASSERT_TRUE(tree.InsertKey(T.get(), key(i).data(), nullptr, i + 1));
      if (Pages(index) == pages) continue;
      ++splits;
      // The key beyond the last starts a leaf of its own at its first slot; the leaf before stays full.
      ASSERT_EQ(Window(index, LeafOf(index, key(i))), std::make_pair(0u, 1u)) << i;
      ASSERT_EQ(Window(index, LeafOf(index, key(i - 1))), std::make_pair(0u, m)) << i;
    }
    test::TBTreeCheckResult r = Check(index);
    ASSERT_TRUE(r.Ok()) << r.Text();
    ASSERT_EQ(r.Entries.size(), n);
    EXPECT_EQ(r.Leaves, (n + m - 1) / m);
    for (std::size_t l = 0; l + 1 < r.LeafCounts.size(); ++l) EXPECT_EQ(r.LeafCounts[l], m) << l;
    EXPECT_EQ(splits + 1, r.Leaves);
    if (index == test::kiByName) {
      // Internal nodes left of the edge keep all their children but the last: about one internal
      // node per (capacity) leaves, where splits in halves would make about twice as many.
      const std::uint32_t mi = tree.MaxInternalNodeKeyCount();
      EXPECT_GE(r.Levels, 3u);
      EXPECT_LE(r.Nodes - r.Leaves, r.Leaves / (mi - 1) + r.Levels + (r.Leaves / (mi - 1)) / (mi - 1));
    }
  }
}

TEST_F(BTree, ARunAtEitherEndOfALeafMovesItsEntriesAwayFromTheRun) {
  // Ascending keys meet the leaf's end and move every entry to its start; descending ones meet
  // its start and move them to its end: the whole room lies where the run goes on.
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiById);
  const std::uint32_t m = tree.MaxLeafNodeKeyCount();
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    if (T && !T->Done()) T->Rollback();
    T = Db->Begin(false);
    const std::uint32_t k = ascending ? m - m / 2 + 1 : m / 2 + 2;
    for (std::uint32_t i = 0; i < k; ++i) {
      std::int32_t id = ascending ? std::int32_t(i) : std::int32_t(1000 - i);
      ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(id).data(), nullptr, i + 1));
    }
    EXPECT_EQ(Window(test::kiById, Root(test::kiById)), ascending ? std::make_pair(0u, k) : std::make_pair(m - k, k));
    test::TBTreeCheckResult r = Check(test::kiById);
    ASSERT_TRUE(r.Ok()) << r.Text();
    EXPECT_EQ(r.Entries.size(), k);
  }
}

TEST_F(BTree, AKeyAtTheSplitPointGoesToTheLeafWithFewerEntries) {
  // ById has an odd leaf capacity, ByName (longer keys) an even one here.
  for (std::int32_t index : {std::int32_t(test::kiById), std::int32_t(test::kiByName)}) {
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
    const std::uint32_t m = tree.MaxLeafNodeKeyCount(), s = m / 2;
    SCOPED_TRACE(testing::Message() << "index " << index << " holding " << m);
    auto key = [&](std::uint32_t v) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "k%06u", v);
      return index == test::kiById ? IdKey(std::int32_t(v)) : NameKey(buf);
    };
    // A full root leaf of even values, then the odd value whose place is slot s exactly.
    for (std::uint32_t i = 0; i < m; ++i) ASSERT_TRUE(tree.InsertKey(T.get(), key(2 * i + 2).data(), nullptr, i + 1));
    TnxBlockNumber old = Root(index);
    ASSERT_EQ(Window(index, old), std::make_pair(0u, m));
    ASSERT_TRUE(tree.InsertKey(T.get(), key(2 * s + 1).data(), nullptr, 999999));
    test::TBTreeCheckResult r = Check(index);
    ASSERT_TRUE(r.Ok()) << r.Text();
    ASSERT_EQ(r.Leaves, 2u);
    TnxBlockNumber holder = LeafOf(index, key(2 * s + 1));
    std::uint32_t oldCount = s, newCount = m - s;
    bool toNew = newCount <= oldCount;
    EXPECT_EQ(holder != old, toNew);
    EXPECT_EQ(Window(index, old).second, oldCount + (toNew ? 0 : 1));
    tree.DeleteAllKeys(T.get());
    EXPECT_EQ(Root(index), nxNoBlock);
  }
}

TEST_F(BTree, FindKeyActionsOverDuplicatesSpanningLeaves) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByGrp);
  const std::uint32_t m = tree.MaxLeafNodeKeyCount();
  // 10 once, 20 many times (more than two leaves hold), 30 once, 40 three times.
  std::int64_t ref = 1;
  std::vector<std::pair<std::int32_t, std::int64_t>> all;
  auto add = [&](std::int32_t g) {
    ASSERT_TRUE(tree.InsertKey(T.get(), GrpKey(g).data(), nullptr, ref));
    all.push_back({g, ref++});
  };
  add(30);
  for (std::uint32_t i = 0; i < 2 * m + 5; ++i) add(20);
  add(10);
  for (int i = 0; i < 3; ++i) add(40);
  ASSERT_TRUE(Check(test::kiByGrp).Ok());
  std::sort(all.begin(), all.end());
  auto firstOf = [&](std::int32_t g) {
    return std::find_if(all.begin(), all.end(), [&](auto& e) { return e.first == g; })->second;
  };
  auto lastOf = [&](std::int32_t g) {
    return std::find_if(all.rbegin(), all.rend(), [&](auto& e) { return e.first == g; })->second;
  };
  struct Case {
    std::int32_t Key;
    TnxSearchKeyAction Action;
    bool Answer;
    TnxIndexPathPosition Position;
    std::int32_t Grp;    // of the entry reached
    std::int64_t RefNr;  // 0: any entry of that group
  };
  const Case cases[] = {
      {20, skaEqualFirst, true, ippOnKey, 20, firstOf(20)},
      {20, skaEqualLast, true, ippOnKey, 20, lastOf(20)},
      {20, skaGreaterEqual, true, ippOnKey, 20, firstOf(20)},
      {20, skaGreater, true, ippOnKey, 30, firstOf(30)},
      {20, skaSmaller, true, ippOnKey, 10, firstOf(10)},
      {20, skaSmallerEqual, true, ippOnKey, 20, lastOf(20)},
      {20, skaAnyEqual, true, ippOnKey, 20, 0},
      {40, skaEqualLast, true, ippOnKey, 40, lastOf(40)},
      {40, skaGreater, true, ippEof, 0, 0},
      {10, skaSmaller, true, ippBof, 0, 0},
      {25, skaEqualFirst, false, ippOnCrackBefore, 30, firstOf(30)},
      {25, skaGreaterEqual, true, ippOnKey, 30, firstOf(30)},
      {25, skaSmallerEqual, true, ippOnKey, 20, lastOf(20)},
      {25, skaAnySmaller, true, ippOnKey, 20, lastOf(20)},
      {45, skaEqualFirst, false, ippOnCrackAfter, 40, lastOf(40)},
      {45, skaGreaterEqual, true, ippEof, 0, 0},
      {5, skaGreater, true, ippOnKey, 10, firstOf(10)},
  };
  auto p = tree.CreateIndexPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.Key << " action " << int(c.Action));
    std::vector<std::uint8_t> k = GrpKey(c.Key);
    EXPECT_EQ(tree.FindKey(T.get(), k.data(), 0, 0, 0, p.get(), c.Action, nullptr), c.Answer);
    EXPECT_EQ(p->Position, c.Position);
    if (c.Position == ippOnKey || c.Position == ippOnCrackBefore || c.Position == ippOnCrackAfter) {
      EXPECT_EQ(tree.KeyEngine()->CompareKey(p->Key, GrpKey(c.Grp).data()), 0);
      if (c.RefNr) {
        EXPECT_EQ(p->RefNr, c.RefNr);
      }
    }
  }
  // From the first 20, NextKey walks every 20 in reference order.
  ASSERT_TRUE(tree.FindKey(T.get(), GrpKey(20).data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr));
  std::int64_t prev = p->RefNr;
  std::uint32_t n = 1;
  while (tree.NextKey(T.get(), p.get(), nullptr) && tree.KeyEngine()->CompareKey(p->Key, GrpKey(20).data()) == 0) {
    EXPECT_GT(p->RefNr, prev);
    prev = p->RefNr;
    ++n;
  }
  EXPECT_EQ(n, 2 * m + 5);
}

// The record-number index compares its keys, the records' reference numbers, by their value.
// Numbers that differ in every byte, low and high, some only in a high byte: each is found, a
// number beside it is not, and after every other one is removed the tree holds the rest in order.
TEST_F(BTree, ReferenceNumbersAreFoundAndRemovedByTheirValue) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiSeq);
  std::vector<std::int64_t> refs;
  for (std::int64_t i = 1; i <= 2000; ++i) refs.push_back(((i * 2654435761LL) % 0x7FFFFFFFLL) << 24 | (i % 251));
  for (std::int64_t i = 1; i <= 8; ++i) refs.push_back(std::int64_t(1) << (7 * i));
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  std::vector<std::int64_t> order = refs;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  auto key = [](std::int64_t r) {
    std::vector<std::uint8_t> k(8);
    nxPutInt64(k.data(), r);
    return k;
  };
  for (std::int64_t r : order) ASSERT_TRUE(tree.InsertKey(T.get(), key(r).data(), nullptr, r)) << r;
  test::TBTreeCheckResult full = Check(test::kiSeq);
  ASSERT_TRUE(full.Ok()) << full.Text();
  ASSERT_GE(full.Levels, 2u);
  auto p = tree.CreateIndexPath();
  for (std::int64_t r : refs) {
    SCOPED_TRACE(r);
    EXPECT_TRUE(tree.FindKey(T.get(), key(r).data(), 0, 0, r, p.get(), skaEqualFirst, nullptr));
    if (!std::binary_search(refs.begin(), refs.end(), r + 1)) {
      EXPECT_FALSE(tree.FindKey(T.get(), key(r + 1).data(), 0, 0, r + 1, p.get(), skaEqualFirst, nullptr));
    }
  }
  std::vector<std::int64_t> kept;
  {
    TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (i % 2 == 0) ASSERT_TRUE(tree.DeleteKey(T.get(), key(refs[i]).data(), nullptr, refs[i])) << refs[i];
      else kept.push_back(refs[i]);
    }
  }
  test::TBTreeCheckResult after = Check(test::kiSeq);
  ASSERT_TRUE(after.Ok()) << after.Text();
  std::vector<std::int64_t> held;
  for (const test::TBTreeEntry& e : after.Entries) held.push_back(e.RefNr);
  EXPECT_EQ(held, kept);
}

// Keys appended as a batch: those beyond every key go straight to the rightmost leaf in a run of
// changes, the others through the single insertion. Whatever the batch (past the end in and out of
// a run, between the keys there are, up to a key that is taken; vouched to ascend, where only the
// first key put to a leaf's end is compared), the tree is sound, its key count right, and it holds
// exactly the keys taken, in order; a taken key stops the batch there.
TEST_F(BTree, AppendedKeysLeaveTheTreeAsSingleInsertionsWould) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiById);
  const std::int32_t m = static_cast<std::int32_t>(tree.MaxLeafNodeKeyCount());
  std::set<std::int32_t> model;
  auto append = [&](const std::vector<std::int32_t>& aIds, bool aRun, bool aAscending) {
    const std::size_t len = tree.KeyEngine()->KeyLength();
    std::vector<std::uint8_t> keys(aIds.size() * len);
    std::vector<std::int64_t> refs;
    for (std::size_t i = 0; i < aIds.size(); ++i) {
      std::memcpy(keys.data() + i * len, IdKey(aIds[i]).data(), len);
      refs.push_back(aIds[i] + 1);
    }
    std::optional<TnxSharedIndexHeaders> run;
    if (aRun) run.emplace(Table->Indices.get(), T.get());
    return tree.AppendKeys(T.get(), keys.data(), len, refs.data(), refs.size(), aAscending);
  };
  auto range = [](std::int32_t aFrom, std::int32_t aTo, std::int32_t aStep) {
    std::vector<std::int32_t> v;
    for (std::int32_t id = aFrom; id < aTo; id += aStep) v.push_back(id);
    return v;
  };
  struct Case {
    const char* What;
    std::vector<std::int32_t> Ids;
    bool Run;
    std::size_t Taken;  // the ids taken from the front (all: every one)
    bool Ascending = false;
  };
  const std::size_t all = SIZE_MAX;
  std::vector<std::int32_t> taken = range(20 * m, 21 * m, 1);
  taken.insert(taken.begin() + m / 2, 5);  // 5 is in the tree by then
  std::vector<std::int32_t> inThenPast = range(27 * m, 29 * m, 1);
  inThenPast.insert(inThenPast.begin(), 20 * m + m / 2);  // free: the batch before stopped short of it
  const std::vector<std::int32_t> sparse = range(30 * m, 31 * m, 10);
  const std::int32_t last = sparse.back();  // then the last key: the next ones go before it, in its leaf
  const Case cases[] = {
      {"into an empty tree, past the end", range(0, 5 * m, 2), true, all},
      {"past the end", range(10 * m, 14 * m, 1), true, all},
      {"between the keys there are", range(1, 5 * m, 4), true, all},
      {"past the end, out of a run", range(15 * m, 17 * m, 1), false, all},
      {"past the end up to a taken key", taken, true, static_cast<std::size_t>(m) / 2},
      {"ascending, past the end", range(22 * m, 26 * m, 1), true, all, true},
      {"ascending, between the keys there are", range(3, 5 * m, 4), true, all, true},
      {"ascending, one between the keys, then past the end", inThenPast, true, all, true},
      {"ascending, sparse past the end", sparse, true, all, true},
      {"ascending, inside the rightmost leaf", {last - 7, last - 5, last - 3}, true, all, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::size_t want = c.Taken == all ? c.Ids.size() : c.Taken;
    ASSERT_EQ(append(c.Ids, c.Run, c.Ascending), want);
    model.insert(c.Ids.begin(), c.Ids.begin() + static_cast<std::ptrdiff_t>(want));
    test::TBTreeCheckResult r = Check(test::kiById, false);
    ASSERT_TRUE(r.Ok()) << r.Text();
    std::vector<std::int64_t> held, expected;
    for (const test::TBTreeEntry& e : r.Entries) held.push_back(e.RefNr);
    for (std::int32_t id : model) expected.push_back(id + 1);
    ASSERT_EQ(held, expected);
  }
}

TEST_F(BTree, FindKeyOnAnEmptyIndex) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByGrp);
  auto p = tree.CreateIndexPath();
  std::vector<std::uint8_t> k = GrpKey(1);
  struct Case {
    TnxSearchKeyAction Action;
    bool Answer;
    TnxIndexPathPosition Position;
  };
  for (const Case& c :
       {Case{skaGreaterEqual, true, ippEof}, Case{skaAnyGreater, true, ippEof}, Case{skaSmallerEqual, true, ippBof},
        Case{skaSmaller, true, ippBof}, Case{skaEqualFirst, false, ippUnknown}, Case{skaAnyEqual, false, ippUnknown}}) {
    EXPECT_EQ(tree.FindKey(T.get(), k.data(), 0, 0, 0, p.get(), c.Action, nullptr), c.Answer) << int(c.Action);
    EXPECT_EQ(p->Position, c.Position) << int(c.Action);
  }
  p->SetToBof();
  EXPECT_FALSE(tree.NextKey(T.get(), p.get(), nullptr));
  EXPECT_TRUE(p->IsEof());
  EXPECT_FALSE(tree.DeleteKey(T.get(), k.data(), nullptr, 5));
}

TEST_F(BTree, UniqueAndNullOnlyIndicesRefuseEqualKeysAlsoAcrossLeaves) {
  TnxStaticKeyBstarTreeIndexEngine& uniq = Tree(test::kiById);
  ASSERT_TRUE(uniq.InsertKey(T.get(), IdKey(7).data(), nullptr, 1));
  test::TBTreeCheckResult before = Check(test::kiById);
  EXPECT_FALSE(uniq.InsertKey(T.get(), IdKey(7).data(), nullptr, 2));
  test::TBTreeCheckResult after = Check(test::kiById);
  EXPECT_EQ(after.Entries, before.Entries);
  EXPECT_EQ(after.Nodes, before.Nodes);

  // ByCode keeps equal keys only when they hold a null field.
  TnxStaticKeyBstarTreeIndexEngine& nul = Tree(test::kiByCode);
  const std::uint32_t m = nul.MaxLeafNodeKeyCount();
  for (std::uint32_t i = 0; i < 3 * m; ++i)
    ASSERT_TRUE(nul.InsertKey(T.get(), CodeKey(std::int32_t(i)).data(), nullptr, 1000 + i));
  for (std::int64_t r = 1; r <= 5; ++r) EXPECT_TRUE(nul.InsertKey(T.get(), CodeKey(std::nullopt).data(), nullptr, r));
  EXPECT_FALSE(nul.InsertKey(T.get(), CodeKey(5).data(), nullptr, 50000));
  EXPECT_FALSE(nul.InsertKey(T.get(), CodeKey(5).data(), nullptr, 1));
  // The last entry of a leaf: a new copy with a larger reference number belongs to the first slot
  // of the next leaf, so only a look into the neighbour finds the equal key.
  auto p = nul.CreateIndexPath();
  p->SetToBof();
  ASSERT_TRUE(nul.NextKey(T.get(), p.get(), nullptr));
  TnxBlockNumber firstLeaf = static_cast<TPath*>(p.get())->bpipPage;
  std::vector<std::uint8_t> lastKey(p->Key, p->Key + nul.KeyEngine()->KeyLength());
  std::int64_t lastRef = p->RefNr;
  while (nul.NextKey(T.get(), p.get(), nullptr) && static_cast<TPath*>(p.get())->bpipPage == firstLeaf) {
    lastKey.assign(p->Key, p->Key + nul.KeyEngine()->KeyLength());
    lastRef = p->RefNr;
  }
  ASSERT_FALSE(nul.KeyEngine()->KeyContainsNulls(lastKey.data()));
  test::TBTreeCheckResult ok = Check(test::kiByCode);
  ASSERT_TRUE(ok.Ok()) << ok.Text();
  EXPECT_FALSE(nul.InsertKey(T.get(), lastKey.data(), nullptr, lastRef + 1000000));
  EXPECT_FALSE(nul.InsertKey(T.get(), lastKey.data(), nullptr, lastRef - 1));
  EXPECT_EQ(Check(test::kiByCode).Entries, ok.Entries);
}

TEST_F(BTree, AnUnderfilledLeafOnTheRightEdgeMergesWithItsNeighbourInsteadOfSharingOut) {
  // Ascending keys leave a full leaf and a new one of a single key on the right edge. Once the
  // full one is down to just over half, removing the edge leaf's key must merge the two: shared
  // out, both would end below half.
  for (std::int32_t index : {std::int32_t(test::kiById), std::int32_t(test::kiByName)}) {
    SCOPED_TRACE(index);
    if (T && !T->Done()) T->Rollback();
    T = Db->Begin(false);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
    const std::uint32_t m = tree.MaxLeafNodeKeyCount(), half = (m + 1) / 2;
    auto key = [&](std::uint32_t i) {
      return index == test::kiById ? IdKey(std::int32_t(i)) : NameKey(Format("%06d", static_cast<int>(i)));
    };
    for (std::uint32_t i = 0; i <= m; ++i) ASSERT_TRUE(tree.InsertKey(T.get(), key(i).data(), nullptr, i + 1));
    ASSERT_EQ(Check(index).LeafCounts, (std::vector<std::uint32_t>{m, 1}));
    for (std::uint32_t i = 0; i + half + 1 < m; ++i)
      ASSERT_TRUE(tree.DeleteKey(T.get(), key(i).data(), nullptr, i + 1)) << i;
    ASSERT_EQ(Check(index).LeafCounts, (std::vector<std::uint32_t>{half + 1, 1}));
    ASSERT_TRUE(tree.DeleteKey(T.get(), key(m).data(), nullptr, m + 1));
    test::TBTreeCheckResult r = Check(index);
    ASSERT_TRUE(r.Ok()) << r.Text();
    EXPECT_EQ(r.LeafCounts, std::vector<std::uint32_t>{half + 1});
  }
}

TEST_F(BTree, DeletingInRandomOrderKeepsTheTreeSoundDownToNothing) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByName);
  std::mt19937 rng(5);
  std::vector<std::pair<std::string, std::int64_t>> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back({"n" + std::to_string(rng() % 700), i + 1});
  for (auto& [k, r] : keys) ASSERT_TRUE(tree.InsertKey(T.get(), NameKey(k).data(), nullptr, r));
  test::TBTreeCheckResult full = Check(test::kiByName);
  ASSERT_TRUE(full.Ok()) << full.Text();
  ASSERT_GE(full.Levels, 3u);
  std::shuffle(keys.begin(), keys.end(), rng);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(tree.DeleteKey(T.get(), NameKey(keys[i].first).data(), nullptr, keys[i].second)) << i;
    // A second delete of the same entry finds nothing.
    if (i % 97 == 0) {
      EXPECT_FALSE(tree.DeleteKey(T.get(), NameKey(keys[i].first).data(), nullptr, keys[i].second));
    }
    if (i % 50 == 0 || i + 1 == keys.size()) {
      test::TBTreeCheckResult r = Check(test::kiByName);
      ASSERT_TRUE(r.Ok()) << "after " << i + 1 << " deletions:\n" << r.Text();
      ASSERT_EQ(r.Entries.size(), keys.size() - i - 1);
    }
  }
  EXPECT_EQ(Root(test::kiByName), nxNoBlock);
  EXPECT_EQ(Pages(test::kiByName), 0u);
  T->Commit();
  T.reset();
  test::TStructureReport rep = test::CloseAndCheckStructure(*Table);
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_GT(rep.FreeBlocks, 10u) << "the freed nodes went back to the file";
}

// A run of changes (one scope of shared header blocks) lets a deletion start from the leaf of the
// one before. Inserts that split nodes, merges, misses and deletions in any order in between must
// never send one down a way that no longer leads to its entry.
TEST_F(BTree, DeletionsInARunFollowSplitsAndMergesOfTheTree) {
  enum TOrder { oUp, oDown, oRandom, oUpWithInserts };
  std::mt19937 rng(17);
  for (std::int32_t index : {test::kiById, test::kiByName, test::kiSeq}) {
    for (TOrder order : {oUp, oDown, oRandom, oUpWithInserts}) {
      SCOPED_TRACE(Format("index %d, order %d", index, static_cast<int>(order)));
      TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
      tree.DeleteAllKeys(T.get());
      TnxBaseKeyEngine* k = tree.KeyEngine();
      std::int64_t nextRef = 1;
      // An entry of the index for the row (the key built with its reference number).
      auto entry = [&](std::int32_t aId) {
        TRow row{aId, {}, {}, "n" + std::to_string(aId % 300)};
        std::vector<std::uint8_t> r = Table->Record(row);
        test::TBTreeEntry e{std::vector<std::uint8_t>(k->KeyLength()), nextRef++};
        EXPECT_EQ(k->BuildKey(r.data(), e.Key.data(), true, e.RefNr), 0u);
        return e;
      };
      std::vector<test::TBTreeEntry> model;
      for (std::int32_t i = 0; i < 1500; ++i) {
        test::TBTreeEntry e = entry(2 * i);
        ASSERT_TRUE(tree.InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr));
        model.push_back(e);
      }
      test::TBTreeCheckResult full = Check(index);
      ASSERT_TRUE(full.Ok()) << full.Text();
      // Names fill a node with 22 entries, so that index also has internal nodes that merge.
      ASSERT_GE(full.Levels, index == test::kiByName ? 3u : 2u);
      std::vector<test::TBTreeEntry> todo = full.Entries;
      if (order == oDown) std::reverse(todo.begin(), todo.end());
      if (order == oRandom) std::shuffle(todo.begin(), todo.end(), rng);
      auto sorted = [](std::vector<test::TBTreeEntry> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
          return std::tie(a.Key, a.RefNr) < std::tie(b.Key, b.RefNr);
        });
        return v;
      };
      {
        TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
        for (std::size_t i = 0; i < todo.size(); ++i) {
          const test::TBTreeEntry& e = todo[i];
          ASSERT_TRUE(tree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << i;
          model.erase(std::find(model.begin(), model.end(), e));
          if (order == oRandom && i % 13 == 0) {
            ASSERT_FALSE(tree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << i;
          }
          if (order == oUpWithInserts && i % 3 == 0) {
            // A new entry beside the ones still to go: leaves fill up and split under the run.
            test::TBTreeEntry n = entry(static_cast<std::int32_t>(3000 + i));
            ASSERT_TRUE(tree.InsertKey(T.get(), n.Key.data(), nullptr, n.RefNr));
            model.push_back(n);
          }
          if (i % 40 == 0 || i + 1 == todo.size()) {
            test::TBTreeCheckResult r = Check(index);
            ASSERT_TRUE(r.Ok()) << "after " << i + 1 << " deletions:\n" << r.Text();
            ASSERT_EQ(sorted(r.Entries), sorted(model)) << "after " << i + 1 << " deletions";
          }
        }
      }
      EXPECT_EQ(Root(index) == nxNoBlock, model.empty());
    }
  }
}

// Keys removed as batches (the keys of records deleted together): in a run of changes those on the
// kept leaf are marked pending there, the others go through the single removal. Whatever the
// batches (in key order either way, every other key, at random, in and out of a run, one key or a
// few hundred, on a unique index, one with equal keys and one on the record number), the tree is
// sound, its key count right, and it holds exactly the entries not removed yet; a key that is not
// there stops its batch, the ones before it gone.
TEST_F(BTree, RemovedKeyBatchesLeaveTheTreeAsSingleRemovalsWould) {
  enum TOrder { oUp, oDown, oEveryOther, oRandom };
  std::mt19937 rng(23);
  for (std::int32_t index : {test::kiById, test::kiByName, test::kiSeq}) {
    for (TOrder order : {oUp, oDown, oEveryOther, oRandom}) {
      for (const bool inRun : {true, false}) {
        SCOPED_TRACE(Format("index %d, order %d, run %d", index, static_cast<int>(order), inRun ? 1 : 0));
        TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
        tree.DeleteAllKeys(T.get());
        TnxBaseKeyEngine* k = tree.KeyEngine();
        const std::size_t len = std::max<std::size_t>(k->KeyLength(), 8);
        std::int64_t nextRef = 1;
        std::vector<test::TBTreeEntry> model;
        for (std::int32_t i = 0; i < 1500; ++i) {
          TRow row{2 * i, {}, {}, "n" + std::to_string(i % 300)};
          std::vector<std::uint8_t> r = Table->Record(row);
          test::TBTreeEntry e{std::vector<std::uint8_t>(k->KeyLength()), nextRef++};
          ASSERT_EQ(k->BuildKey(r.data(), e.Key.data(), true, e.RefNr), 0u);
          ASSERT_TRUE(tree.InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr));
          model.push_back(e);
        }
        test::TBTreeCheckResult full = Check(index);
        ASSERT_TRUE(full.Ok()) << full.Text();
        ASSERT_GE(full.Levels, 2u);
        std::vector<test::TBTreeEntry> todo = full.Entries;
        if (order == oDown) std::reverse(todo.begin(), todo.end());
        if (order == oRandom) std::shuffle(todo.begin(), todo.end(), rng);
        if (order == oEveryOther) {
          std::vector<test::TBTreeEntry> odd;
          for (std::size_t i = 0; i < todo.size(); ++i)
            if (i % 2 == 0) odd.push_back(todo[i]);
          todo = odd;
        }
        auto sorted = [](std::vector<test::TBTreeEntry> v) {
          std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
            return std::tie(a.Key, a.RefNr) < std::tie(b.Key, b.RefNr);
          });
          return v;
        };
        std::optional<TnxSharedIndexHeaders> run;
        if (inRun) run.emplace(Table->Indices.get(), T.get());
        const std::size_t sizes[] = {1, 7, 256, 40};
        std::size_t at = 0, batch = 0;
        while (at < todo.size()) {
          const std::size_t n = std::min(sizes[batch++ % 4], todo.size() - at);
          std::vector<std::uint8_t> keys((n + 1) * len);
          std::vector<std::int64_t> refs;
          for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(keys.data() + i * len, todo[at + i].Key.data(), todo[at + i].Key.size());
            refs.push_back(todo[at + i].RefNr);
          }
          // Every third batch ends with a key removed already: the batch stops there.
          const bool stale = batch % 3 == 0 && at > 0;
          if (stale) {
            std::memcpy(keys.data() + n * len, todo[at - 1].Key.data(), todo[at - 1].Key.size());
            refs.push_back(todo[at - 1].RefNr);
          }
          ASSERT_EQ(tree.RemoveKeys(T.get(), keys.data(), len, refs.data(), refs.size()), n) << "at " << at;
          for (std::size_t i = 0; i < n; ++i) model.erase(std::find(model.begin(), model.end(), todo[at + i]));
          at += n;
          if (batch % 5 == 0 || at == todo.size()) {
            test::TBTreeCheckResult r = Check(index);
            ASSERT_TRUE(r.Ok()) << "after " << at << " removals:\n" << r.Text();
            ASSERT_EQ(sorted(r.Entries), sorted(model)) << "after " << at << " removals";
          }
        }
        run.reset();
        test::TBTreeCheckResult r = Check(index);
        ASSERT_TRUE(r.Ok()) << r.Text();
        ASSERT_EQ(sorted(r.Entries), sorted(model));
        EXPECT_EQ(Root(index) == nxNoBlock, model.empty());
      }
    }
  }
}

// A run removes an entry in place in the leaf it keeps where the leaf keeps at least half of its
// entries and its last one, and looks for the next key a few entries on from the last removal.
// At the edges of both (a leaf's last entries, a leaf emptied into its neighbour, gaps wider than
// that look, keys gone already, either direction, a nested level begun and rolled back inside
// the run) every removal must leave the tree, its separators and its key count as removals one
// by one would; and the whole run rolls back with its transaction.
TEST_F(BTree, RemovalsInARunKeepTheTreeAtTheEdgesOfTheirLeaf) {
  // Positions in the tree's order of the entries to remove, given the entries per leaf.
  using TPick = std::vector<std::size_t> (*)(const std::vector<std::uint32_t>& aLeaves, std::size_t aCount);
  struct Case {
    const char* Name;
    TPick Pick;
    bool Nested;  // a nested level over the middle third of the removals, rolled back
  };
  const Case cases[] = {
      {"every other of the first third",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v;
         for (std::size_t i = 0; i < n / 3; i += 2) v.push_back(i);
         return v;
       },
       false},
      {"the second leaf emptied",
       [](const std::vector<std::uint32_t>& l, std::size_t) {
         std::vector<std::size_t> v;
         for (std::size_t i = l[0]; i < l[0] + l[1]; ++i) v.push_back(i);
         return v;
       },
       false},
      {"the last two of every leaf",
       [](const std::vector<std::uint32_t>& l, std::size_t) {
         std::vector<std::size_t> v;
         std::size_t end = 0;
         for (std::uint32_t c : l) {
           end += c;
           v.push_back(end - 1);
           v.push_back(end - 2);
         }
         return v;
       },
       false},
      {"every eleventh, downwards",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v;
         for (std::size_t i = n; i-- > 0;)
           if (i % 11 == 0) v.push_back(i);
         return v;
       },
       false},
      {"every one in order",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v(n);
         for (std::size_t i = 0; i < n; ++i) v[i] = i;
         return v;
       },
       false},
      {"two of every three, a nested level between",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v;
         for (std::size_t i = 0; i < n; ++i)
           if (i % 3 != 1) v.push_back(i);
         return v;
       },
       true},
  };
  std::int64_t nextRef = 1;
  for (std::int32_t index : {test::kiSeq, test::kiById}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Format("index %d, %s", index, c.Name));
      TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
      // Three leaves or more of either index, one key a row, added in order (full leaves).
      const test::TBTreeCheckResult start = FillInOrder(index, 1600, nextRef);
      ASSERT_FALSE(HasFailure());
      ASSERT_TRUE(start.Ok()) << start.Text();
      ASSERT_GE(start.LeafCounts.size(), 3u);
      const std::vector<test::TBTreeEntry>& before = start.Entries;
      const std::vector<std::size_t> picks = c.Pick(start.LeafCounts, before.size());
      std::vector<bool> gone(before.size(), false);
      {
        TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
        RemoveInTurn(tree, before, picks, c.Nested, gone, [&](std::size_t n, const test::TBTreeEntry& e) {
          // Gone already: not found again, and the run goes on from there.
          if (n % 7 == 3) {
            ASSERT_FALSE(tree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << n;
          }
          const test::TBTreeCheckResult r = Check(index);
          ASSERT_TRUE(r.Ok()) << "after " << n + 1 << " removals:\n" << r.Text();
          ASSERT_EQ(r.Entries, Left(before, gone)) << "after " << n + 1 << " removals";
        });
        ASSERT_FALSE(HasFatalFailure());
      }
      T->Rollback();
      T = Db->Begin(false);
      const test::TBTreeCheckResult after = Check(index);
      ASSERT_TRUE(after.Ok()) << after.Text();
      EXPECT_EQ(after.Entries, before);
    }
  }
}

// A run's removals from its kept leaf stay pending in the leaf's window, which closes over them
// when the run leaves the leaf, needs the leaf otherwise or ends, or when anything reads the
// tree. Runs of several shapes (checked in the middle by a reader and at their end) must leave
// the tree as removals one by one outside a run do: the same entries, leaves, fill and depth,
// the same key count; and roll back with their transaction.
TEST_F(BTree, PendingRemovalsOfARunLeaveTheTreeAsRemovalsOneByOne) {
  using TPick = std::vector<std::size_t> (*)(const std::vector<std::uint32_t>& aLeaves, std::size_t aCount);
  struct Case {
    const char* Name;
    TPick Pick;
    bool Nested;    // a nested level over the middle third of the removals, rolled back
    bool Reinsert;  // every 40th removed entry goes back in at once
  };
  auto everyOther = [](const std::vector<std::uint32_t>&, std::size_t n) {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < n; i += 2) v.push_back(i);
    return v;
  };
  auto randomHalf = [](const std::vector<std::uint32_t>&, std::size_t n) {
    std::mt19937 r(7);
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < n; ++i)
      if (r() % 2 == 0) v.push_back(i);
    return v;
  };
  const Case cases[] = {
      {"every other key", everyOther, false, false},
      {"every other key, some put back", everyOther, false, true},
      {"half at random", randomHalf, false, false},
      {"half at random, a nested level between", randomHalf, true, false},
      {"every other key, downwards",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v;
         for (std::size_t i = n; i-- > 0;)
           if (i % 2 == 1) v.push_back(i);
         return v;
       },
       false, false},
      {"the second and third leaves whole",
       [](const std::vector<std::uint32_t>& l, std::size_t) {
         std::vector<std::size_t> v;
         for (std::size_t i = l[0]; i < std::size_t(l[0]) + l[1] + l[2]; ++i) v.push_back(i);
         return v;
       },
       false, false},
      {"the first and last two of every leaf",
       [](const std::vector<std::uint32_t>& l, std::size_t) {
         std::vector<std::size_t> v;
         std::size_t start = 0;
         for (std::uint32_t c : l) {
           for (std::size_t i : {start, start + 1, start + c - 2, start + c - 1}) v.push_back(i);
           start += c;
         }
         return v;
       },
       false, false},
      {"three of every four, backwards between",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v;
         for (std::size_t i = 0; i + 4 <= n; i += 4) {
           v.push_back(i + 2);
           v.push_back(i);
           v.push_back(i + 3);
         }
         return v;
       },
       false, false},
      {"every one: the tree emptied",
       [](const std::vector<std::uint32_t>&, std::size_t n) {
         std::vector<std::size_t> v(n);
         for (std::size_t i = 0; i < n; ++i) v[i] = i;
         return v;
       },
       false, false},
  };
  std::int64_t nextRef = 1;
  for (std::int32_t index : {test::kiSeq, test::kiById}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Format("index %d, %s", index, c.Name));
      TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
      const test::TBTreeCheckResult start = FillInOrder(index, 2400, nextRef);
      ASSERT_FALSE(HasFailure());
      ASSERT_TRUE(start.Ok()) << start.Text();
      ASSERT_GE(start.LeafCounts.size(), 4u);
      const std::vector<test::TBTreeEntry>& before = start.Entries;
      const std::vector<std::size_t> picks = c.Pick(start.LeafCounts, before.size());
      test::TBTreeCheckResult ends[2];
      for (int inRun = 1; inRun >= 0; --inRun) {
        SCOPED_TRACE(inRun ? "in a run" : "one by one");
        std::vector<bool> gone(before.size(), false);
        {
          std::optional<TnxSharedIndexHeaders> run;
          if (inRun) run.emplace(Table->Indices.get(), T.get());
          RemoveInTurn(tree, before, picks, c.Nested, gone, [&](std::size_t n, const test::TBTreeEntry& e) {
            if (n % 9 == 4) {
              ASSERT_FALSE(tree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << n;
            }
            if (c.Reinsert && n % 40 == 39) {
              ASSERT_TRUE(tree.InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << n;
              gone[picks[n]] = false;
            }
            // A reader in the middle of the run sees every removal made so far.
            if (n == picks.size() / 2) {
              const test::TBTreeCheckResult r = Check(index);
              ASSERT_TRUE(r.Ok()) << "after " << n + 1 << " removals:\n" << r.Text();
              ASSERT_EQ(r.Entries, Left(before, gone)) << "after " << n + 1 << " removals";
            }
          });
          ASSERT_FALSE(HasFatalFailure());
        }
        ends[inRun] = Check(index);
        ASSERT_TRUE(ends[inRun].Ok()) << ends[inRun].Text();
        ASSERT_EQ(ends[inRun].Entries, Left(before, gone));
        T->Rollback();
        T = Db->Begin(false);
        const test::TBTreeCheckResult after = Check(index);
        ASSERT_TRUE(after.Ok()) << after.Text();
        ASSERT_EQ(after.Entries, before);
      }
      EXPECT_EQ(ends[1].LeafCounts, ends[0].LeafCounts);
      EXPECT_EQ(ends[1].Levels, ends[0].Levels);
      EXPECT_EQ(ends[1].Nodes, ends[0].Nodes);
    }
  }
}

// Insertions in a run go straight to the leaf of the one before when their key lies between the
// separators that bound it. Ascending keys, keys elsewhere, refused duplicates and deletions in
// between, with the splits they cause, must leave the same tree as insertions one by one.
TEST_F(BTree, InsertionsInARunGoWhereADescentWould) {
  std::mt19937 rng(23);
  for (std::int32_t index : {test::kiById, test::kiByName, test::kiByCode}) {
    SCOPED_TRACE(Format("index %d", index));
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(index);
    tree.DeleteAllKeys(T.get());
    TnxBaseKeyEngine* k = tree.KeyEngine();
    std::int64_t nextRef = 1;
    auto entry = [&](std::int32_t aId) {
      TRow row{aId, {}, aId, "n" + std::to_string(aId % 300)};
      std::vector<std::uint8_t> r = Table->Record(row);
      test::TBTreeEntry e{std::vector<std::uint8_t>(k->KeyLength()), nextRef++};
      EXPECT_EQ(k->BuildKey(r.data(), e.Key.data(), true, e.RefNr), 0u);
      return e;
    };
    auto sorted = [](std::vector<test::TBTreeEntry> v) {
      std::sort(v.begin(), v.end(),
                [](const auto& a, const auto& b) { return std::tie(a.Key, a.RefNr) < std::tie(b.Key, b.RefNr); });
      return v;
    };
    std::vector<test::TBTreeEntry> model;
    std::vector<std::int32_t> ids;
    TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
    for (std::int32_t i = 0; i < 3000; ++i) {
      // Mostly the next key up; now and then one anywhere below it, or one already there.
      std::int32_t id = 10 * i;
      if (i % 5 == 4) id = static_cast<std::int32_t>(rng() % (10 * i)) | 1;
      const bool again = i % 17 == 16 && !ids.empty();
      if (again) id = ids[rng() % ids.size()];
      test::TBTreeEntry e = entry(id);
      const bool unique = index != test::kiByName;
      const bool inserted = tree.InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr);
      const bool present = std::find(ids.begin(), ids.end(), id) != ids.end();
      ASSERT_EQ(inserted, !(unique && present)) << i;
      if (inserted) {
        model.push_back(e);
        ids.push_back(id);
      }
      if (i % 11 == 10) {
        // A deletion between them: its way is no insertion's.
        std::size_t victim = rng() % model.size();
        ASSERT_TRUE(tree.DeleteKey(T.get(), model[victim].Key.data(), nullptr, model[victim].RefNr)) << i;
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(victim));
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(victim));
      }
      if (i % 100 == 0 || i == 2999) {
        test::TBTreeCheckResult r = Check(index, false);
        ASSERT_TRUE(r.Ok()) << "after " << i + 1 << " insertions:\n" << r.Text();
        ASSERT_EQ(sorted(r.Entries), sorted(model)) << "after " << i + 1 << " insertions";
      }
    }
    EXPECT_GE(Check(index, false).Levels, 2u);
  }
}

// A run keeps the leaf it changed last as the transaction's copy and removes and inserts the next
// keys there. Those changes are the transaction's: rolled back, every entry is back; committed,
// the tree holds exactly the run's result, also when read from the file again.
TEST_F(BTree, KeysChangedInARunsKeptLeafBelongToItsTransaction) {
  auto sorted = [](std::vector<test::TBTreeEntry> v) {
    std::sort(v.begin(), v.end(),
              [](const auto& a, const auto& b) { return std::tie(a.Key, a.RefNr) < std::tie(b.Key, b.RefNr); });
    return v;
  };
  std::int64_t nextRef = 1;
  for (std::int32_t index : {test::kiById, test::kiSeq}) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(Format("index %d, %s", index, commit ? "committed" : "rolled back"));
      Tree(index).DeleteAllKeys(T.get());
      TnxBaseKeyEngine* k = Tree(index).KeyEngine();
      auto entry = [&](std::int32_t aId) {
        std::vector<std::uint8_t> r = Table->Record(TRow{aId, {}, {}, "n"});
        test::TBTreeEntry e{std::vector<std::uint8_t>(k->KeyLength()), nextRef++};
        EXPECT_EQ(k->BuildKey(r.data(), e.Key.data(), true, e.RefNr), 0u);
        return e;
      };
      for (std::int32_t i = 0; i < 1200; ++i) {
        test::TBTreeEntry e = entry(2 * i);
        ASSERT_TRUE(Tree(index).InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr));
      }
      T->Commit();
      T = Db->Begin(false);
      const std::vector<test::TBTreeEntry> before = Check(index).Entries;
      ASSERT_EQ(before.size(), 1200u);
      std::vector<test::TBTreeEntry> model = before;
      {
        TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
        // Two of every three in order go (leaves empty into their neighbours), and ascending new
        // entries come after them, as a statement that moves rows to the end would change them.
        for (std::size_t i = 0; i < before.size(); ++i) {
          if (i % 3 == 2) continue;
          ASSERT_TRUE(Tree(index).DeleteKey(T.get(), before[i].Key.data(), nullptr, before[i].RefNr)) << i;
          model.erase(std::find(model.begin(), model.end(), before[i]));
        }
        for (std::int32_t i = 0; i < 700; ++i) {
          test::TBTreeEntry e = entry(10000 + i);
          ASSERT_TRUE(Tree(index).InsertKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << i;
          model.push_back(e);
        }
      }
      test::TBTreeCheckResult inRun = Check(index);
      ASSERT_TRUE(inRun.Ok()) << inRun.Text();
      ASSERT_EQ(sorted(inRun.Entries), sorted(model));
      if (commit) {
        T->Commit();
        T.reset();
        Table->Close();
        Table->Open();
      } else {
        T->Rollback();
      }
      T = Db->Begin(false);
      test::TBTreeCheckResult after = Check(index);
      ASSERT_TRUE(after.Ok()) << after.Text();
      EXPECT_EQ(sorted(after.Entries), sorted(commit ? model : before));
    }
  }
}

TEST_F(BTree, PathsFollowChangesOfTheirLeaf) {
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiById);
  for (std::int32_t i = 0; i < 100; ++i) ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(10 * i).data(), nullptr, i + 1));
  auto p = tree.CreateIndexPath();
  ASSERT_TRUE(tree.FindKey(T.get(), IdKey(500).data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr));
  TnxBlockNumber leaf = static_cast<TPath*>(p.get())->bpipPage;
  // Entries before it in the same leaf move its slot.
  for (std::int32_t i = 0; i < 20; ++i)
    ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(10 * i + 5).data(), nullptr, 1000 + i));
  ASSERT_TRUE(tree.NextKey(T.get(), p.get(), nullptr));
  EXPECT_EQ(static_cast<TPath*>(p.get())->bpipPage, leaf);
  EXPECT_EQ(tree.KeyEngine()->CompareKey(p->Key, IdKey(510).data()), 0);
  // The entry under the path goes: the path stands in its gap, marked deleted.
  ASSERT_TRUE(tree.DeleteKey(T.get(), IdKey(510).data(), nullptr, 52));
  ASSERT_TRUE(tree.DeleteKey(T.get(), IdKey(105).data(), nullptr, 1010));
  tree.ValidateIndexPath(T.get(), p.get());
  EXPECT_TRUE(p->IsDeleted());
  EXPECT_EQ(p->CheckCurrentState(), DBIERR_KEYORRECDELETED);
  auto q = p->Duplicate();
  ASSERT_TRUE(tree.NextKey(T.get(), p.get(), nullptr));
  EXPECT_EQ(tree.KeyEngine()->CompareKey(p->Key, IdKey(520).data()), 0);
  ASSERT_TRUE(tree.PrevKey(T.get(), q.get(), nullptr));
  EXPECT_EQ(tree.KeyEngine()->CompareKey(q->Key, IdKey(500).data()), 0);
  // A path given to DeleteKey is left in the gap at once.
  ASSERT_TRUE(tree.DeleteKey(T.get(), IdKey(500).data(), q.get(), 51));
  EXPECT_TRUE(q->IsDeleted());
  ASSERT_TRUE(tree.PrevKey(T.get(), q.get(), nullptr));
  EXPECT_EQ(tree.KeyEngine()->CompareKey(q->Key, IdKey(490).data()), 0);
  // A path that outlives a rebuild of its leaf finds its entry by searching from the root.
  auto r = tree.CreateIndexPath();
  ASSERT_TRUE(tree.FindKey(T.get(), IdKey(700).data(), 0, 0, 0, r.get(), skaEqualFirst, nullptr));
  for (std::int32_t i = 0; i < 2000; ++i)
    ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(100000 + i).data(), nullptr, 5000 + i));
  for (std::int32_t i = 0; i < 60; ++i) tree.DeleteKey(T.get(), IdKey(10 * i).data(), nullptr, i + 1);
  ASSERT_TRUE(tree.PrevKey(T.get(), r.get(), nullptr));
  EXPECT_EQ(tree.KeyEngine()->CompareKey(r->Key, IdKey(690).data()), 0);
}

// A deletion given a path that stands on its entry (a cursor's delete of its current record) may
// change the path's leaf without a descent from the root. Whatever the leaf (its last entry, a
// leaf at half, a root leaf), and with paths on a leaf changed since they were set or on another
// entry than the key given, the tree must end as deletions by key leave it, the entry given gone
// and the path in its gap.
TEST_F(BTree, DeletionsThroughAPathOnTheirEntryLeaveTheTreeAsDeletionsByKey) {
  enum TOrder { EveryOtherAscending, AllDescending, TwoThirdsAtRandom };
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Count;
    TOrder Order;
  };
  const TCase cases[] = {
      {"unique ids, every other", test::kiById, 2000, EveryOtherAscending},
      {"unique ids, all backwards", test::kiById, 2000, AllDescending},
      {"duplicate groups, at random", test::kiByGrp, 2000, TwoThirdsAtRandom},
      {"duplicate groups, all backwards", test::kiByGrp, 1500, AllDescending},
      {"deep names, every other", test::kiByName, 600, EveryOtherAscending},
      {"deep names, at random", test::kiByName, 600, TwoThirdsAtRandom},
      {"a root leaf, at random", test::kiById, 40, TwoThirdsAtRandom},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    tree.DeleteAllKeys(T.get());
    for (std::int32_t i = 0; i < c.Count; ++i) {
      std::vector<std::uint8_t> key = c.Index == test::kiById    ? IdKey(3 * i)
                                      : c.Index == test::kiByGrp ? GrpKey(i % 7)
                                                                 : NameKey("n" + std::to_string(i % 50));
      ASSERT_TRUE(tree.InsertKey(T.get(), key.data(), nullptr, i + 1));
    }
    const test::TBTreeCheckResult full = Check(c.Index);
    ASSERT_TRUE(full.Ok()) << full.Text();
    const std::vector<test::TBTreeEntry>& entries = full.Entries;
    std::vector<std::size_t> picks;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (c.Order != EveryOtherAscending || i % 2 == 0) picks.push_back(i);
    if (c.Order == AllDescending) std::reverse(picks.begin(), picks.end());
    if (c.Order == TwoThirdsAtRandom) {
      std::shuffle(picks.begin(), picks.end(), std::mt19937(11));
      picks.resize(picks.size() * 2 / 3);
    }
    std::vector<bool> gone(entries.size(), false);
    auto nextLeft = [&](std::size_t aFrom) {
      for (std::size_t j = aFrom + 1; j < entries.size(); ++j)
        if (!gone[j]) return j;
      return entries.size();
    };
    for (std::size_t n = 0; n < picks.size(); ++n) {
      const std::size_t pick = picks[n];
      if (gone[pick]) continue;
      const test::TBTreeEntry& e = entries[pick];
      // Usually the path stands on the entry itself; now and then on the next entry left instead.
      std::size_t on = pick;
      if (n % 7 == 4 && nextLeft(pick) < entries.size()) on = nextLeft(pick);
      auto path = tree.CreateIndexPath();
      ASSERT_TRUE(tree.FindKey(T.get(), entries[on].Key.data(), 0, 0, entries[on].RefNr, path.get(), skaEqualFirst,
                               nullptr))
          << n;
      ASSERT_EQ(path->RefNr, entries[on].RefNr) << n;
      // Now and then the path's leaf changes after the path was set: the next entry goes by key.
      if (n % 5 == 3) {
        const std::size_t other = nextLeft(on);
        if (other < entries.size()) {
          ASSERT_TRUE(tree.DeleteKey(T.get(), entries[other].Key.data(), nullptr, entries[other].RefNr)) << n;
          gone[other] = true;
        }
      }
      ASSERT_TRUE(tree.DeleteKey(T.get(), e.Key.data(), path.get(), e.RefNr)) << n;
      gone[pick] = true;
      // (The last entry's deletion leaves the path at the beginning of an empty index.)
      if (std::find(gone.begin(), gone.end(), false) != gone.end()) {
        EXPECT_TRUE(path->IsDeleted()) << n;
        EXPECT_EQ(path->RefNr, e.RefNr) << n;
        EXPECT_EQ(tree.KeyEngine()->CompareKey(path->Key, e.Key.data()), 0) << n;
      }
      // The entry is gone for a second deletion too.
      if (n % 13 == 0) {
        EXPECT_FALSE(tree.DeleteKey(T.get(), e.Key.data(), nullptr, e.RefNr)) << n;
      }
      if (n % 40 == 0 || n + 1 == picks.size()) {
        const test::TBTreeCheckResult r = Check(c.Index);
        ASSERT_TRUE(r.Ok()) << "after " << n + 1 << " deletions:\n" << r.Text();
        ASSERT_EQ(r.Entries, Left(entries, gone)) << "after " << n + 1 << " deletions";
      }
    }
    T->Commit();
    T = Db->Begin(false);
    const test::TBTreeCheckResult after = Check(c.Index);
    ASSERT_TRUE(after.Ok()) << after.Text();
    EXPECT_EQ(after.Entries, Left(entries, gone));
  }
}

// A search from a path that a removal left (a cursor that deleted its record and seeks the next)
// looks on the path's leaf first. Wherever the key falls (an entry of that leaf, a gap, the leaf's
// first or last entry, a duplicate group reaching into the leaves beside it, beyond the leaf,
// before or after every entry), with every action, with a prefix of a text key, after a removal
// in a nested level rolled back, the path must stand where a descent from the root leaves a fresh
// path, and the search must answer as it does.
TEST_F(BTree, SearchesFromAPathLeftByARemovalStandWhereADescentLeavesThem) {
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Count;
  };
  const TCase cases[] = {
      {"unique ids", test::kiById, 1500},
      {"duplicate groups", test::kiByGrp, 1500},
      {"deep names", test::kiByName, 500},
  };
  const TnxSearchKeyAction actions[] = {skaEqualFirst,      skaGreaterEqual, skaGreater,         skaEqualLast,
                                        skaSmallerEqual,    skaSmaller,      skaAnyEqual,        skaAnyGreaterEqual,
                                        skaAnyGreater,      skaAnySmallerEqual, skaAnySmaller};
  const std::uint64_t nearBefore = TnxStaticKeyBstarTreeIndexEngine::NearSearchCount();
  std::uint64_t probes = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    tree.DeleteAllKeys(T.get());
    auto keyOf = [&](std::int32_t i) {
      return c.Index == test::kiById    ? IdKey(3 * i)
             : c.Index == test::kiByGrp ? GrpKey(i / 40)
                                        : NameKey("n" + std::to_string(1000 + i));
    };
    for (std::int32_t i = 0; i < c.Count; ++i) ASSERT_TRUE(tree.InsertKey(T.get(), keyOf(i).data(), nullptr, i + 1));
    const test::TBTreeCheckResult full = Check(c.Index);
    ASSERT_TRUE(full.Ok()) << full.Text();
    const std::vector<test::TBTreeEntry>& entries = full.Entries;
    std::vector<bool> gone(entries.size(), false);
    // The keys a search looks for around the entry that went: entries beside it (some gone), a
    // key between two entries, and keys before and after every entry.
    auto probeKeys = [&](std::size_t aPick) {
      std::vector<std::pair<std::vector<std::uint8_t>, std::int32_t>> keys;  // key, its partial length
      for (std::int64_t d : {-3, -1, 0, 1, 2, 3, 9}) {
        const std::int64_t j = static_cast<std::int64_t>(aPick) + d;
        if (j >= 0 && j < static_cast<std::int64_t>(entries.size())) keys.push_back({entries[j].Key, 0});
      }
      if (c.Index == test::kiById) {
        keys.push_back({IdKey(3 * static_cast<std::int32_t>(aPick) + 4), 0});
        keys.push_back({IdKey(-5), 0});
        keys.push_back({IdKey(3 * c.Count + 5), 0});
      } else if (c.Index == test::kiByGrp) {
        keys.push_back({GrpKey(-1), 0});
        keys.push_back({GrpKey(c.Count), 0});
      } else {
        // "n1" and a few more characters: prefixes that several entries share.
        const std::string name = "n" + std::to_string(1000 + static_cast<std::int32_t>(aPick));
        keys.push_back({NameKey(name.substr(0, 4)), 4});
        keys.push_back({NameKey(name.substr(0, 3)), 3});
        keys.push_back({NameKey(name + "x"), 0});
        keys.push_back({NameKey("a"), 0});
        keys.push_back({NameKey("z"), 0});
      }
      return keys;
    };
    for (std::size_t pick = 1; pick + 1 < entries.size(); pick += 2) {
      const test::TBTreeEntry& e = entries[pick];
      auto path = tree.CreateIndexPath();
      ASSERT_TRUE(tree.FindKey(T.get(), e.Key.data(), 0, 0, e.RefNr, path.get(), skaEqualFirst, nullptr)) << pick;
      // Now and then the removal goes in a nested level that is rolled back: the leaf the path
      // names is the committed one again, which the path's counters no longer match.
      const bool undone = pick % 9 == 5;
      if (undone) T->StartNested(true);
      ASSERT_TRUE(tree.DeleteKey(T.get(), e.Key.data(), path.get(), e.RefNr)) << pick;
      ASSERT_TRUE(path->IsDeleted()) << pick;
      if (undone)
        T->Rollback();
      else
        gone[pick] = true;
      for (const auto& [key, partial] : probeKeys(pick)) {
        for (TnxSearchKeyAction action : actions) {
          auto near = path->Duplicate();
          auto far = tree.CreateIndexPath();
          const std::int32_t fields = partial ? 1 : 0;
          const bool a = tree.FindKey(T.get(), key.data(), fields, partial, 0, near.get(), action, nullptr);
          const bool b = tree.FindKey(T.get(), key.data(), fields, partial, 0, far.get(), action, nullptr);
          ++probes;
          const auto* np = static_cast<const TPath*>(near.get());
          const auto* fp = static_cast<const TPath*>(far.get());
          ASSERT_EQ(a, b) << pick << " action " << int(action);
          ASSERT_EQ(near->Position, far->Position) << pick << " action " << int(action);
          ASSERT_EQ(near->RefNr, far->RefNr) << pick << " action " << int(action);
          ASSERT_EQ(near->KeyValid, far->KeyValid) << pick << " action " << int(action);
          if (far->KeyValid) {
            ASSERT_EQ(tree.KeyEngine()->CompareKey(near->Key, far->Key), 0) << pick;
          }
          ASSERT_EQ(np->bpipPage, fp->bpipPage) << pick << " action " << int(action);
          ASSERT_EQ(np->bpipItem, fp->bpipItem) << pick << " action " << int(action);
          ASSERT_FALSE(near->IsDeleted()) << pick;
        }
      }
      // The path left by the removal steps on to the entry after the one that went, and back to
      // the one before it.
      if (!undone) {
        auto fwd = path->Duplicate();
        ASSERT_TRUE(tree.NextKey(T.get(), fwd.get(), nullptr)) << pick;
        EXPECT_EQ(fwd->RefNr, entries[pick + 1].RefNr) << pick;
        auto back = path->Duplicate();
        ASSERT_TRUE(tree.PrevKey(T.get(), back.get(), nullptr)) << pick;
        EXPECT_EQ(back->RefNr, entries[pick - 1].RefNr) << pick;
      }
    }
    const test::TBTreeCheckResult after = Check(c.Index);
    ASSERT_TRUE(after.Ok()) << after.Text();
    EXPECT_EQ(after.Entries, Left(entries, gone));
  }
  // Most of those searches were answered on the path's leaf (else this compared descents only).
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::NearSearchCount() - nearBefore, probes / 4);
}

// A path keeps the leaf it stood on when its range ended or a new range began, and the next
// search looks there first (a join's look-ups in key order). Whatever happened to that leaf since
// (nothing; the same transaction inserted into it, split it, emptied it; another transaction
// changed it; a change in a nested level rolled back, alone or followed by the removal of every
// key, which frees the leaf with the counters the rolled-back path saw), for keys on it, at its
// edges, on the leaves beside it and beyond every entry, with every action, the search must
// answer and leave the path as a descent from the root does for a fresh path.
TEST_F(BTree, SearchesFromTheLeafAPathLastStoodOnStandWhereADescentLeavesThem) {
  enum TChange { Nothing, InsertedInto, SplitBySameTransaction, EmptiedBySameTransaction, ChangedByAnother,
                 NestedRolledBack, NestedRolledBackThenAllDeleted };
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Count;
    TChange Change;
  };
  const TCase cases[] = {
      {"unique ids, unchanged", test::kiById, 1500, Nothing},
      {"duplicate groups, unchanged", test::kiByGrp, 1500, Nothing},
      {"deep names, unchanged", test::kiByName, 400, Nothing},
      {"unique ids, inserted into", test::kiById, 1500, InsertedInto},
      {"unique ids, split", test::kiById, 1500, SplitBySameTransaction},
      {"deep names, split", test::kiByName, 400, SplitBySameTransaction},
      {"unique ids, emptied", test::kiById, 1500, EmptiedBySameTransaction},
      {"duplicate groups, emptied", test::kiByGrp, 1500, EmptiedBySameTransaction},
      {"unique ids, changed by another transaction", test::kiById, 1500, ChangedByAnother},
      {"unique ids, nested change rolled back", test::kiById, 1500, NestedRolledBack},
      {"unique ids, nested change rolled back, all deleted", test::kiById, 1500, NestedRolledBackThenAllDeleted},
  };
  const TnxSearchKeyAction actions[] = {skaEqualFirst,      skaGreaterEqual,    skaGreater,   skaEqualLast,
                                        skaSmallerEqual,    skaSmaller,         skaAnyEqual,  skaAnyGreaterEqual,
                                        skaAnyGreater,      skaAnySmallerEqual, skaAnySmaller};
  std::uint64_t unchangedProbes = 0;
  const std::uint64_t nearBefore = TnxStaticKeyBstarTreeIndexEngine::NearSearchCount();
  for (const TCase& c : cases) {
    for (const bool ended : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (ended ? ", range ended" : ", still on its key"));
      TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
      tree.DeleteAllKeys(T.get());
      auto keyOf = [&](std::int32_t i) {
        return c.Index == test::kiById    ? IdKey(3 * i)
               : c.Index == test::kiByGrp ? GrpKey(i / 40)
                                          : NameKey("n" + std::to_string(1000 + i));
      };
      for (std::int32_t i = 0; i < c.Count; ++i) ASSERT_TRUE(tree.InsertKey(T.get(), keyOf(i).data(), nullptr, i + 1));
      T->Commit();
      T = Db->Begin(false);
      const test::TBTreeCheckResult full = Check(c.Index);
      ASSERT_TRUE(full.Ok()) << full.Text();
      ASSERT_GE(full.LeafCounts.size(), 5u);
      // The kept leaf: one in the middle of the tree, entries [from, to) of the walk.
      const std::size_t leafNo = full.LeafCounts.size() / 2;
      std::size_t from = 0;
      for (std::size_t l = 0; l < leafNo; ++l) from += full.LeafCounts[l];
      const std::size_t to = from + full.LeafCounts[leafNo];
      const std::vector<test::TBTreeEntry>& entries = full.Entries;
      const test::TBTreeEntry& stood = entries[(from + to) / 2];
      auto kept = tree.CreateIndexPath();
      auto standThere = [&]() {
        ASSERT_TRUE(tree.FindKey(T.get(), stood.Key.data(), 0, 0, stood.RefNr, kept.get(), skaEqualFirst, nullptr));
        if (ended) kept->SetToEof();
      };
      switch (c.Change) {
        case Nothing: standThere(); break;
        case InsertedInto:
          standThere();
          ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(3 * static_cast<std::int32_t>(from + 2) + 1).data(), nullptr, 90001));
          ASSERT_TRUE(tree.DeleteKey(T.get(), entries[from + 3].Key.data(), nullptr, entries[from + 3].RefNr));
          break;
        case SplitBySameTransaction:
          standThere();
          for (std::int32_t k = 0; k < 40; ++k) {
            const std::vector<std::uint8_t> key =
                c.Index == test::kiById ? IdKey(3 * static_cast<std::int32_t>(from + 1 + k / 2) + 1 + (k % 2))
                                        : NameKey("n" + std::to_string(1000 + from + 1) + "m" + std::to_string(k));
            ASSERT_TRUE(tree.InsertKey(T.get(), key.data(), nullptr, 90000 + k));
          }
          break;
        case EmptiedBySameTransaction:
          standThere();
          for (std::size_t i = from; i < to; ++i)
            ASSERT_TRUE(tree.DeleteKey(T.get(), entries[i].Key.data(), nullptr, entries[i].RefNr)) << i;
          break;
        case ChangedByAnother: {
          standThere();
          T->Commit();
          auto other = Db->Begin(false);
          ASSERT_TRUE(tree.DeleteKey(other.get(), entries[from + 1].Key.data(), nullptr, entries[from + 1].RefNr));
          ASSERT_TRUE(tree.InsertKey(other.get(), IdKey(3 * static_cast<std::int32_t>(to - 2) + 1).data(), nullptr, 90002));
          other->Commit();
          T = Db->Begin(false);
          break;
        }
        case NestedRolledBack:
        case NestedRolledBackThenAllDeleted:
          // The path stands on the nested level's copy of the leaf, whose counters come back
          // after the rollback with the first change the transaction makes to the leaf again.
          T->StartNested(true);
          ASSERT_TRUE(tree.DeleteKey(T.get(), entries[from + 2].Key.data(), nullptr, entries[from + 2].RefNr));
          standThere();
          T->Rollback();
          if (c.Change == NestedRolledBack) {
            ASSERT_TRUE(tree.DeleteKey(T.get(), entries[to - 2].Key.data(), nullptr, entries[to - 2].RefNr));
          } else {
            tree.DeleteAllKeys(T.get());
            // New keys beyond the old ones: the freed leaf is no part of the tree they make.
            for (std::int32_t i = 0; i < 60; ++i)
              ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(100000 + i).data(), nullptr, 95000 + i));
          }
          break;
      }
      if (HasFatalFailure()) return;
      // Keys on the kept leaf, at its edges, on the leaves beside it, in gaps, beyond everything.
      std::vector<std::vector<std::uint8_t>> keys;
      for (std::int64_t j : {std::int64_t(from) - 2, std::int64_t(from) - 1, std::int64_t(from), std::int64_t(from) + 1,
                             std::int64_t(from + to) / 2, std::int64_t(to) - 2, std::int64_t(to) - 1, std::int64_t(to),
                             std::int64_t(to) + 1})
        if (j >= 0 && j < static_cast<std::int64_t>(entries.size())) keys.push_back(entries[j].Key);
      if (c.Index == test::kiById) {
        for (std::size_t j : {from + 2, (from + to) / 2, to - 1}) keys.push_back(IdKey(3 * static_cast<std::int32_t>(j) + 1));
        keys.push_back(IdKey(-7));
        keys.push_back(IdKey(200000));
      } else if (c.Index == test::kiByName) {
        keys.push_back(NameKey("n" + std::to_string(1000 + from + 1) + "m5"));
        keys.push_back(NameKey("a"));
        keys.push_back(NameKey("z"));
      }
      for (const std::vector<std::uint8_t>& key : keys) {
        for (TnxSearchKeyAction action : actions) {
          auto near = kept->Duplicate();
          auto far = tree.CreateIndexPath();
          const bool a = tree.FindKey(T.get(), key.data(), 0, 0, 0, near.get(), action, nullptr);
          const bool b = tree.FindKey(T.get(), key.data(), 0, 0, 0, far.get(), action, nullptr);
          if (c.Change == Nothing) ++unchangedProbes;
          const auto* np = static_cast<const TPath*>(near.get());
          const auto* fp = static_cast<const TPath*>(far.get());
          ASSERT_EQ(a, b) << "action " << int(action);
          ASSERT_EQ(near->Position, far->Position) << "action " << int(action);
          ASSERT_EQ(near->RefNr, far->RefNr) << "action " << int(action);
          ASSERT_EQ(near->KeyValid, far->KeyValid) << "action " << int(action);
          if (far->KeyValid) {
            ASSERT_EQ(tree.KeyEngine()->CompareKey(near->Key, far->Key), 0) << "action " << int(action);
          }
          ASSERT_EQ(np->bpipPage, fp->bpipPage) << "action " << int(action);
          ASSERT_EQ(np->bpipItem, fp->bpipItem) << "action " << int(action);
        }
      }
      // A search that went on from the kept leaf steps on along the chain as any path does.
      auto walk = kept->Duplicate();
      ASSERT_TRUE(tree.FindKey(T.get(), entries[from + 1].Key.data(), 0, 0, 0, walk.get(), skaGreaterEqual, nullptr));
      auto fresh = tree.CreateIndexPath();
      ASSERT_TRUE(tree.FindKey(T.get(), entries[from + 1].Key.data(), 0, 0, 0, fresh.get(), skaGreaterEqual, nullptr));
      for (std::int32_t n = 0; n < 60; ++n) {
        const bool a = tree.NextKey(T.get(), walk.get(), nullptr);
        ASSERT_EQ(a, tree.NextKey(T.get(), fresh.get(), nullptr)) << n;
        if (!a) break;
        ASSERT_EQ(walk->RefNr, fresh->RefNr) << n;
      }
      const test::TBTreeCheckResult after = Check(c.Index, false);
      ASSERT_TRUE(after.Ok()) << after.Text();
      T->Rollback();
      T = Db->Begin(false);
    }
  }
  // The unchanged leaves answered the searches for keys inside them (else this compared descents only).
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::NearSearchCount() - nearBefore, unchangedProbes / 4);
}

// A near search compares integer values before it asks the key engine, and takes equal values for
// equal keys only where the search compares that one field: on a key of two integers (Grp, Id)
// an entry of the same Grp and another Id is no match for the whole key, and is one for a search
// on Grp alone. Searches from a removal's path must stand where a descent leaves a fresh path.
TEST(BTreeTwoIntegers, NearSearchesOnAKeyOfTwoIntegersCompareBothUnlessAskedForOne) {
  nxSetThreadTimeout(0, true);
  TTempFolder folder;
  TTestDatabase db(folder.Path);
  TIndexTable table(db, "g.nx1", 20, [](TnxDataDictionary& aDict) {
    TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt32, 0, 0, false);
    f.AddField("Code", "", nxtInt32, 0, 0, false);
    f.AddField("Name", "", nxtNullString, 20, 0, false);
    auto* k = dynamic_cast<TnxCompKeyDescriptor*>(aDict.IndicesDescriptor()->AddIndex("ByGrpId", 0, idNone, "")->KeyDescriptor());
    k->Add("Grp");
    k->Add("Id");
  });
  table.Create();
  auto t = db.Begin(false);
  TnxStaticKeyBstarTreeIndexEngine& tree = table.Tree(1);
  TnxBaseKeyEngine* ke = tree.KeyEngine();
  auto keyOf = [&](std::int32_t aGrp, std::int32_t aId) {
    std::vector<std::uint8_t> r = table.Record(TRow{aId, aGrp, {}, ""}), key(ke->KeyLength());
    EXPECT_EQ(ke->BuildKey(r.data(), key.data(), true, 0), 0u);
    return key;
  };
  // 40 groups of 60 Ids (every third): groups cross leaves, and most leaves hold several groups.
  std::int64_t ref = 0;
  for (std::int32_t g = 0; g < 40; ++g)
    for (std::int32_t i = 0; i < 60; ++i) ASSERT_TRUE(tree.InsertKey(t.get(), keyOf(g, 3 * i).data(), nullptr, ++ref));
  const TnxSearchKeyAction actions[] = {skaEqualFirst, skaGreaterEqual, skaGreater, skaEqualLast, skaSmallerEqual,
                                        skaSmaller};
  const std::uint64_t nearBefore = TnxStaticKeyBstarTreeIndexEngine::NearSearchCount();
  std::uint64_t probes = 0;
  for (std::int32_t g = 0; g < 40; g += 3)
    for (std::int32_t i = 1; i < 59; i += 7) {
      auto path = tree.CreateIndexPath();
      const std::vector<std::uint8_t> gone = keyOf(g, 3 * i);
      ASSERT_TRUE(tree.FindKey(t.get(), gone.data(), 0, 0, 0, path.get(), skaEqualFirst, nullptr));
      ASSERT_TRUE(tree.DeleteKey(t.get(), gone.data(), path.get(), path->RefNr));
      // The same group with Ids beside, between and beyond the one that went; the whole key
      // (fields 0 and 2) and the group alone (field 1).
      for (std::int32_t id : {3 * i - 3, 3 * i - 1, 3 * i, 3 * i + 1, 3 * i + 3, 3 * i + 6, -1, 500})
        for (std::int32_t fields : {0, 2, 1})
          for (TnxSearchKeyAction action : actions) {
            const std::vector<std::uint8_t> key = keyOf(g, id);
            auto near = path->Duplicate();
            auto far = tree.CreateIndexPath();
            const bool a = tree.FindKey(t.get(), key.data(), fields, 0, 0, near.get(), action, nullptr);
            const bool b = tree.FindKey(t.get(), key.data(), fields, 0, 0, far.get(), action, nullptr);
            ++probes;
            SCOPED_TRACE(testing::Message() << "group " << g << " id " << id << " fields " << fields << " action "
                                            << int(action));
            ASSERT_EQ(a, b);
            ASSERT_EQ(near->Position, far->Position);
            ASSERT_EQ(near->RefNr, far->RefNr);
            ASSERT_EQ(static_cast<const TPath*>(near.get())->bpipItem, static_cast<const TPath*>(far.get())->bpipItem);
          }
    }
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::NearSearchCount() - nearBefore, probes / 4);
  t->Rollback();
}

// Entries of a non-unique index whose integer fields are all equal differ only in their reference
// numbers, which searches then compare alone; where a text field follows the integers (or an
// integer is null), the key engine still orders them. Few key values in many records, added and
// removed in shuffled order, must stand in each index as the key engine orders them and be found
// by key and number.
TEST(BTreeTwoIntegers, EqualIntegerKeysOfANonUniqueIndexStandInTheKeyEnginesOrder) {
  nxSetThreadTimeout(0, true);
  TTempFolder folder;
  TTestDatabase db(folder.Path);
  TIndexTable table(db, "e.nx1", 20, [](TnxDataDictionary& aDict) {
    TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt32, 0, 0, false);
    f.AddField("Code", "", nxtInt32, 0, 0, false);
    f.AddField("Name", "", nxtNullString, 20, 0, false);
    auto* ints = dynamic_cast<TnxCompKeyDescriptor*>(
        aDict.IndicesDescriptor()->AddIndex("ByGrpCode", 0, idAll, "")->KeyDescriptor());
    ints->Add("Grp");
    ints->Add("Code");
    auto* named = dynamic_cast<TnxCompKeyDescriptor*>(
        aDict.IndicesDescriptor()->AddIndex("ByGrpCodeName", 0, idAll, "")->KeyDescriptor());
    named->Add("Grp");
    named->Add("Code");
    named->Add("Name");
  });
  table.Create();
  auto t = db.Begin(false);
  std::mt19937 rng(11);
  std::vector<TRow> rows;
  const char* names[] = {"", "a", "b", "c"};
  for (std::int32_t i = 0; i < 3000; ++i) {
    TRow r{i, 1 + i % 2, {}, names[(i / 2) % 4]};
    if (i % 7 != 0) r.Code = 5 + 2 * ((i / 8) % 2);
    rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), rng);
  std::vector<std::pair<std::int64_t, TRow>> live;
  for (const TRow& r : rows) {
    std::int64_t ref = 0;
    ASSERT_EQ(table.Insert(t.get(), r, ref), 0u);
    live.push_back({ref, r});
  }
  auto verify = [&](const char* aStage) {
    for (std::int32_t index : {1, 2}) {
      SCOPED_TRACE(testing::Message() << aStage << ", index " << index);
      EXPECT_TRUE(test::CheckBTreeStructure(table.Tree(index), t.get()).Ok());
      const std::vector<test::TBTreeEntry> expected = table.Expected(index, live);
      ASSERT_EQ(table.Walk(t.get(), index), expected);
      for (std::size_t i = 0; i < expected.size(); i += 37) {
        auto path = table.Tree(index).CreateIndexPath();
        ASSERT_TRUE(table.Tree(index).FindKey(t.get(), expected[i].Key.data(), 0, 0, expected[i].RefNr, path.get(),
                                              skaEqualFirst, nullptr));
        EXPECT_EQ(path->RefNr, expected[i].RefNr);
      }
    }
  };
  verify("filled");
  std::shuffle(live.begin(), live.end(), rng);
  for (std::size_t n = live.size() / 2; n > 0; --n) {
    ASSERT_EQ(table.Delete(t.get(), live.back().first), 0u);
    live.pop_back();
  }
  verify("half removed");
  t->Rollback();
}

// An insertion given a path (a cursor's new record, the path on its last one) may go beside the
// path's entry on the path's leaf without a descent. Whichever way the keys come (each after the
// last, into gaps after the path, before it, equal to it, onto full leaves and the tree's last
// leaf), the tree must hold what insertions without a path make of them, refuse what they
// refuse, and leave the path on the new entry.
TEST_F(BTree, InsertionsBesideAPathGoWhereADescentWould) {
  enum TOrder { Ascending, GapsAfterThePath, AtRandom, BehindEveryEntry };
  struct TCase {
    const char* Name;
    std::int32_t Index;
    TOrder Order;
  };
  const TCase cases[] = {
      {"unique ids ascending", test::kiById, Ascending},
      {"unique ids into gaps", test::kiById, GapsAfterThePath},
      {"unique ids at random", test::kiById, AtRandom},
      {"duplicate groups ascending", test::kiByGrp, Ascending},
      {"duplicate groups at random", test::kiByGrp, AtRandom},
      {"deep names into gaps", test::kiByName, GapsAfterThePath},
      {"unique ids behind every entry", test::kiById, BehindEveryEntry},
      {"deep names behind every entry", test::kiByName, BehindEveryEntry},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    tree.DeleteAllKeys(T.get());
    const std::int32_t count = c.Index == test::kiByName ? 500 : 1500;
    // The values in the order they go in: ascending; pairs of a value and a smaller one after it
    // (into the gap the first left behind the path, or before it); or shuffled. Values repeat, so
    // that a unique index refuses some and one with duplicates takes them.
    std::vector<std::int32_t> values;
    // Behind every entry: tens ascending, then each ten and five with the path put on the ten
    // first, so that the path stands on the last entry of every leaf once.
    for (std::int32_t i = 0; i < count; ++i) {
      if (c.Order == GapsAfterThePath) values.push_back(i % 2 ? 4 * i - 6 : 4 * i);
      else if (c.Order == BehindEveryEntry) values.push_back(10 * i);
      else values.push_back(c.Index == test::kiByGrp ? i / 3 : i);
    }
    if (c.Order == BehindEveryEntry)
      for (std::int32_t i = 0; i < count; ++i) values.push_back(10 * i + 5);
    for (std::int32_t i = 0; i < count; i += 37) values.push_back(values[static_cast<std::size_t>(i)]);
    if (c.Order == AtRandom) std::shuffle(values.begin(), values.end(), std::mt19937(3));
    auto keyOf = [&](std::int32_t v) {
      return c.Index == test::kiById    ? IdKey(v)
             : c.Index == test::kiByGrp ? GrpKey(v)
                                        : NameKey("n" + std::to_string(2000000 + v));
    };
    const bool unique = c.Index == test::kiById;
    std::multiset<std::pair<std::int32_t, std::int64_t>> model;
    auto path = tree.CreateIndexPath();
    for (std::size_t n = 0; n < values.size(); ++n) {
      const std::int32_t v = values[n];
      const std::int64_t ref = static_cast<std::int64_t>(n) + 1;
      const std::vector<std::uint8_t> key = keyOf(v);
      if (c.Order == BehindEveryEntry && v % 10 == 5) {
        ASSERT_TRUE(tree.FindKey(T.get(), keyOf(v - 5).data(), 0, 0, 0, path.get(), skaEqualFirst, nullptr)) << n;
      }
      const bool taken = !unique || std::none_of(model.begin(), model.end(), [&](const auto& e) { return e.first == v; });
      ASSERT_EQ(tree.InsertKey(T.get(), key.data(), path.get(), ref), taken) << n;
      if (!taken) continue;
      model.insert({v, ref});
      ASSERT_TRUE(path->IsOnKey()) << n;
      EXPECT_EQ(path->RefNr, ref) << n;
      EXPECT_EQ(tree.KeyEngine()->CompareKey(path->Key, key.data()), 0) << n;
      if (n % 50 == 0 || n + 1 == values.size()) {
        const test::TBTreeCheckResult r = Check(c.Index, false);
        ASSERT_TRUE(r.Ok()) << "after " << n + 1 << " insertions:\n" << r.Text();
        std::vector<test::TBTreeEntry> want;
        for (const auto& [value, number] : model) want.push_back({keyOf(value), unique ? 0 : number});
        if (!unique) {
          // Equal keys stand in their numbers' order.
          std::vector<test::TBTreeEntry> got = r.Entries;
          ASSERT_EQ(got.size(), want.size());
          for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(tree.KeyEngine()->CompareKey(got[i].Key.data(), want[i].Key.data()), 0) << i;
            EXPECT_EQ(got[i].RefNr, want[i].RefNr) << i;
          }
        } else {
          ASSERT_EQ(r.Entries.size(), want.size());
          std::size_t i = 0;
          for (const auto& [value, number] : model) {
            EXPECT_EQ(tree.KeyEngine()->CompareKey(r.Entries[i].Key.data(), keyOf(value).data()), 0) << i;
            EXPECT_EQ(r.Entries[i].RefNr, number) << i;
            ++i;
          }
        }
      }
    }
  }
}

// Changes without a path (the table's other indices when a cursor adds or deletes a record) look
// first at the leaf of the engine's last such change. Whatever the order (a fill and removals in
// key order, backwards, inserts and removals taking turns on one leaf, removals of a nested level
// that is rolled back, keys equal to others), the tree must stay sound and hold exactly what
// descents would leave, refuse what they refuse, and find an entry gone.
TEST_F(BTree, ChangesWithoutAPathGoWhereADescentWould) {
  enum TOrder { EveryOtherAscending, AllBackwards, TakingTurns, NestedRolledBack, InterleavedIndices };
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Count;
    TOrder Order;
  };
  const TCase cases[] = {
      {"reference numbers, every other", test::kiSeq, 3000, EveryOtherAscending},
      {"reference numbers, backwards", test::kiSeq, 2000, AllBackwards},
      {"reference numbers, taking turns", test::kiSeq, 3000, TakingTurns},
      {"reference numbers, nested level rolled back", test::kiSeq, 3000, NestedRolledBack},
      {"unique ids, every other", test::kiById, 2000, EveryOtherAscending},
      {"unique ids, taking turns", test::kiById, 2000, TakingTurns},
      {"duplicate groups, every other", test::kiByGrp, 2000, EveryOtherAscending},
      {"duplicate groups, taking turns", test::kiByGrp, 2000, TakingTurns},
      {"deep names, nested level rolled back", test::kiByName, 600, NestedRolledBack},
      {"two indices changed in turn", test::kiSeq, 2000, InterleavedIndices},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    TnxStaticKeyBstarTreeIndexEngine& other = Tree(test::kiById);
    tree.DeleteAllKeys(T.get());
    if (c.Order == InterleavedIndices) other.DeleteAllKeys(T.get());
    // Entry i: its value and number; the value decides the key (a group of three for ByGrp).
    auto keyOf = [&](std::int32_t i) {
      if (c.Index == test::kiSeq) {
        std::vector<std::uint8_t> k(8);
        nxPutInt64(k.data(), i + 1);
        return k;
      }
      return c.Index == test::kiById    ? IdKey(2 * i)
             : c.Index == test::kiByGrp ? GrpKey(i / 3)
                                        : NameKey("n" + std::to_string(100000 + i));
    };
    std::set<std::int32_t> model;
    auto insert = [&](std::int32_t i) {
      ASSERT_TRUE(tree.InsertKey(T.get(), keyOf(i).data(), nullptr, i + 1)) << i;
      model.insert(i);
      if (c.Order == InterleavedIndices) {
        ASSERT_TRUE(other.InsertKey(T.get(), IdKey(5 * i).data(), nullptr, i + 1)) << i;
      }
    };
    auto remove = [&](std::int32_t i) {
      ASSERT_TRUE(tree.DeleteKey(T.get(), keyOf(i).data(), nullptr, i + 1)) << i;
      model.erase(i);
      // Gone for a second removal too, also where the leaf still holds an equal key.
      if (i % 11 == 0) {
        EXPECT_FALSE(tree.DeleteKey(T.get(), keyOf(i).data(), nullptr, i + 1)) << i;
      }
      if (c.Order == InterleavedIndices) {
        ASSERT_TRUE(other.DeleteKey(T.get(), IdKey(5 * i).data(), nullptr, i + 1)) << i;
      }
    };
    auto check = [&](const char* aWhen) {
      SCOPED_TRACE(aWhen);
      const test::TBTreeCheckResult r = Check(c.Index, false);
      ASSERT_TRUE(r.Ok()) << r.Text();
      ASSERT_EQ(r.Entries.size(), model.size());
      std::size_t n = 0;
      for (std::int32_t i : model) {
        EXPECT_EQ(tree.KeyEngine()->CompareKey(r.Entries[n].Key.data(), keyOf(i).data()), 0) << i;
        EXPECT_EQ(r.Entries[n].RefNr, i + 1) << i;
        ++n;
      }
      if (c.Order == InterleavedIndices) {
        const test::TBTreeCheckResult o = Check(test::kiById, false);
        ASSERT_TRUE(o.Ok()) << o.Text();
        EXPECT_EQ(o.Entries.size(), model.size());
      }
    };
    if (c.Order == TakingTurns) {
      // Each insert is followed by the removal of an entry a few behind it, on the same leaf or
      // the one before; every fifth step a key is refused as taken (unique indices).
      for (std::int32_t i = 0; i < c.Count; ++i) {
        insert(i);
        if (HasFatalFailure()) return;
        if (i >= 4 && i % 3 != 0) remove(i - 4);
        if (HasFatalFailure()) return;
        if (c.Index != test::kiByGrp && i % 5 == 0) {
          EXPECT_FALSE(tree.InsertKey(T.get(), keyOf(i).data(), nullptr, i + 1)) << i;
        }
      }
      check("taking turns");
      if (HasFatalFailure()) return;
    } else {
      for (std::int32_t i = 0; i < c.Count; ++i) insert(i);
      if (HasFatalFailure()) return;
      check("filled");
      if (HasFatalFailure()) return;
      std::vector<std::int32_t> picks;
      for (std::int32_t i = 0; i < c.Count; ++i)
        if (c.Order != EveryOtherAscending && c.Order != InterleavedIndices ? true : i % 2 == 0) picks.push_back(i);
      if (c.Order == AllBackwards) std::reverse(picks.begin(), picks.end());
      std::set<std::int32_t> beforeNested;
      for (std::size_t n = 0; n < picks.size(); ++n) {
        if (c.Order == NestedRolledBack && n == picks.size() / 3) {
          beforeNested = model;
          T->StartNested(true);
        }
        if (c.Order == NestedRolledBack && n == 2 * picks.size() / 3) {
          // The leaves the nested removals changed (and the hint on one of them) go back.
          T->Rollback();
          model = beforeNested;
          check("rolled back");
          if (HasFatalFailure()) return;
        }
        if (c.Order == NestedRolledBack && n >= picks.size() / 3 && n % 4 == 0 && n < 2 * picks.size() / 3) {
          // A few fresh keys beyond the last in the nested level: a new leaf that the rollback takes.
          insert(c.Count + static_cast<std::int32_t>(n));
          if (HasFatalFailure()) return;
        }
        remove(picks[n]);
        if (HasFatalFailure()) return;
        if (n % 250 == 0) {
          check("removing");
          if (HasFatalFailure()) return;
        }
      }
      // The entries of the rolled-back level's stretch are back: they go now, in key order.
      for (std::int32_t i : std::vector<std::int32_t>(model.begin(), model.end()))
        if (c.Order == NestedRolledBack && i % 2 == 1) remove(i);
      if (HasFatalFailure()) return;
      check("removed");
      if (HasFatalFailure()) return;
    }
    T->Commit();
    T = Db->Begin(false);
    check("committed");
    if (HasFatalFailure()) return;
  }
}

// Keys without a path that take turns between a few ranges of an index (rows of two or three
// levels, each range ascending or descending in itself, as record numbers reused from the top of
// a block down) go on the leaves of the engine's hints nearest them. Between them the leaves
// split, a nested level is committed and another rolled back. The tree must come out as the same
// keys inserted one by one from the root leave it: the same entries in the same leaves, sound.
TEST_F(BTree, KeysTakingTurnsBetweenRangesGoWhereDescentsWould) {
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Ranges;
    bool Descending;
    // The ranges' values interleaved (range r the values r modulo Ranges): more ranges than
    // hints, so that a key's nearest hint may lie beyond entries of other ranges, on another leaf.
    bool Interleaved = false;
    // The keys come with a cursor's path, moved off its entry before each (as a count between a
    // cursor's inserts moves it): the path must stand on the new entry after.
    bool CursorPath = false;
  };
  const TCase cases[] = {
      {"reference numbers, two ranges ascending", test::kiSeq, 2, false},
      {"reference numbers, three ranges descending", test::kiSeq, 3, true},
      {"reference numbers, six ranges interleaved descending", test::kiSeq, 6, true, true},
      {"unique ids, two ranges ascending", test::kiById, 2, false},
      {"unique ids, three ranges descending", test::kiById, 3, true},
      {"unique ids, six ranges interleaved ascending", test::kiById, 6, false, true},
      {"duplicate groups, two groups by ascending numbers", test::kiByGrp, 2, false},
      {"duplicate groups, three groups by descending numbers", test::kiByGrp, 3, true},
      {"deep names, two ranges descending", test::kiByName, 2, true},
      {"unique ids, two ranges ascending, a cursor's path", test::kiById, 2, false, false, true},
      {"duplicate groups, three groups descending, a cursor's path", test::kiByGrp, 3, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    const std::int32_t count = c.Index == test::kiByName ? 600 : 3000;
    // The n-th key: range n % Ranges, its step n / Ranges; its value and number.
    auto valueOf = [&](std::int32_t n) {
      const std::int32_t r = n % c.Ranges, j = n / c.Ranges;
      const std::int32_t step = c.Descending ? count - j : j;
      if (c.Interleaved) return 100000 + c.Ranges * step + r;
      return c.Index == test::kiByGrp ? r : 100000 * (r + 1) + 2 * step;
    };
    auto refOf = [&](std::int32_t n) -> std::int64_t {
      if (c.Index == test::kiSeq) return valueOf(n);
      const std::int32_t r = n % c.Ranges, j = n / c.Ranges;
      return 100000 * (r + 1) + (c.Descending ? count - j : j);
    };
    auto keyOf = [&](std::int32_t n) {
      const std::int32_t v = valueOf(n);
      if (c.Index == test::kiSeq) {
        std::vector<std::uint8_t> k(8);
        nxPutInt64(k.data(), v);
        return k;
      }
      return c.Index == test::kiById    ? IdKey(v)
             : c.Index == test::kiByGrp ? GrpKey(v)
                                        : NameKey("n" + std::to_string(v));
    };
    auto countAndWalk = [&](const TnxRangeInfo& aStart, const TnxRangeInfo& aEnd, std::int32_t aStep) {
      std::int64_t counted = -1, walked = 0;
      ASSERT_TRUE(tree.CountRange(T.get(), aStart, aEnd, counted));
      auto p = tree.CreateIndexPath();
      tree.Iterate(T.get(), p.get(), nullptr, nullptr, aStart, aEnd, nullptr, nullptr,
                   [&](void*, std::int64_t, const std::uint8_t*) {
                     ++walked;
                     return kirSkipKey;
                   },
                   nullptr);
      ASSERT_EQ(counted, walked) << aStep;
    };
    // One pass over the keys, with the hints or from the root (the hints off): a nested level
    // committed over the second sixth, one rolled back over the fourth.
    auto cursor = tree.CreateIndexPath();
    auto fill = [&](bool aHinted) {
      tree.DeleteAllKeys(T.get());
      TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(aHinted);
      for (std::int32_t n = 0; n < count; ++n) {
        if (n == count / 6 || n == count / 2) T->StartNested(true);
        if (n == count / 3) T->Commit();
        if (n == 2 * count / 3) T->Rollback();
        cursor->SetToBof();
        const std::vector<std::uint8_t> key = keyOf(n);
        const bool ok = tree.InsertKey(T.get(), key.data(), c.CursorPath ? cursor.get() : nullptr, refOf(n));
        if (!ok) TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(true);
        ASSERT_TRUE(ok) << n;
        if (c.CursorPath) {
          ASSERT_TRUE(cursor->IsOnKey()) << n;
          EXPECT_EQ(tree.KeyEngine()->CompareKey(cursor->Key, key.data()), 0) << n;
          if (c.Index != test::kiById) {
            EXPECT_EQ(cursor->RefNr, refOf(n)) << n;
          }
        }
        if (aHinted && n == count / 2 + 7) {
          const test::TBTreeCheckResult r = Check(c.Index, false);
          ASSERT_TRUE(r.Ok()) << "in the nested level:\n" << r.Text();
        }
        // Counts of ranges next to the keys just added (as the next order of an object is
        // counted before its row goes in) start on a hint's leaf: they hold what a walk over
        // the range hands, the next key's equal entries and, now and then, all from it on.
        if (aHinted && n + 1 < count) {
          const std::vector<std::uint8_t> next = keyOf(n + 1);
          const TnxRangeInfo at{next.data(), 0, 0, false, true};
          countAndWalk(at, at, n);
          if (n % 97 == 0) countAndWalk(at, TnxRangeInfo{}, n);
          if (HasFatalFailure()) return;
        }
      }
      TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(true);
    };
    const std::uint64_t before = TnxStaticKeyBstarTreeIndexEngine::HintInsertCount();
    const std::uint64_t searchedBefore = TnxStaticKeyBstarTreeIndexEngine::HintSearchCount();
    fill(true);
    if (HasFatalFailure()) return;
    const std::uint64_t hinted = TnxStaticKeyBstarTreeIndexEngine::HintInsertCount() - before;
    const std::uint64_t searched = TnxStaticKeyBstarTreeIndexEngine::HintSearchCount() - searchedBefore;
    // A key's range starts at the key itself beside its range's last one (for groups, at the
    // group's first entry: the last one added where the numbers descend, a leaf of three groups'
    // hints apart now and then).
    if (c.Index != test::kiByGrp || c.Descending) {
      EXPECT_GT(searched, static_cast<std::uint64_t>(count) / (c.Index == test::kiByGrp ? 6 : 3)) << searched;
    }
    const test::TBTreeCheckResult got = Check(c.Index, false);
    ASSERT_TRUE(got.Ok()) << got.Text();
    // The entries: the model's, the rolled-back stretch left out.
    std::vector<std::int32_t> kept;
    for (std::int32_t n = 0; n < count; ++n)
      if (n < count / 2 || n >= 2 * count / 3) kept.push_back(n);
    ASSERT_EQ(got.Entries.size(), kept.size());
    for (std::size_t i = 1; i < got.Entries.size(); ++i) {
      const int o = tree.KeyEngine()->CompareKey(got.Entries[i - 1].Key.data(), got.Entries[i].Key.data());
      EXPECT_TRUE(o < 0 || (o == 0 && got.Entries[i - 1].RefNr < got.Entries[i].RefNr)) << i;
    }
    // Most keys went beside a hint: a range's next key follows (or precedes) its last one (every
    // split makes the hints stale, a leaf of deep names holding 22).
    EXPECT_GT(hinted, static_cast<std::uint64_t>(count) / (c.Index == test::kiByName ? 3 : 2)) << hinted;
    fill(false);
    if (HasFatalFailure()) return;
    const test::TBTreeCheckResult want = Check(c.Index, false);
    ASSERT_TRUE(want.Ok()) << want.Text();
    EXPECT_EQ(got.Entries, want.Entries);
    EXPECT_EQ(got.LeafCounts, want.LeafCounts);
    EXPECT_EQ(got.Levels, want.Levels);
    EXPECT_GT(got.Levels, 1u);
    T->Commit();
    T = Db->Begin(false);
  }
}

// Keys without a path in random order, which nearly never fall inside the leaf of a hint: a
// hint's leaf that does not hold the key is left for a descent, also where the key equals the
// leaf's first or last entry (groups of equal keys spanning several leaves, a leaf's ends cut
// inside a group). Unique ids, a few large groups and many small ones, each with a cursor's
// path too: the tree must come out as the keys inserted from the root leave it, and a count of
// the keys of a group started on a hint's leaf must be the walk's.
TEST_F(BTree, KeysInRandomOrderMissTheHintsLeavesAndGoWhereDescentsWould) {
  struct TCase {
    const char* Name;
    std::int32_t Index;
    std::int32_t Groups;  // 0: unique ids
    bool CursorPath;
  };
  const TCase cases[] = {
      {"unique ids", test::kiById, 0, false},
      {"unique ids, a cursor's path", test::kiById, 0, true},
      {"five large groups", test::kiByGrp, 5, false},
      {"five large groups, a cursor's path", test::kiByGrp, 5, true},
      {"three hundred small groups", test::kiByGrp, 300, false},
  };
  // Enough leaves that dozens of keys in a row miss every hint (and the hints rest between).
  constexpr std::int32_t count = 20000;
  std::vector<std::int32_t> order(count);
  for (std::int32_t n = 0; n < count; ++n) order[n] = n;
  std::shuffle(order.begin(), order.end(), std::mt19937(20270104));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnxStaticKeyBstarTreeIndexEngine& tree = Tree(c.Index);
    auto keyOf = [&](std::int32_t v) { return c.Groups ? GrpKey(v % c.Groups) : IdKey(3 * v + 1); };
    auto cursor = tree.CreateIndexPath();
    auto fill = [&](bool aHinted) {
      tree.DeleteAllKeys(T.get());
      TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(aHinted);
      for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t v = order[n];
        const std::vector<std::uint8_t> key = keyOf(v);
        cursor->SetToBof();
        const bool ok = tree.InsertKey(T.get(), key.data(), c.CursorPath ? cursor.get() : nullptr, v + 10);
        if (!ok) TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(true);
        ASSERT_TRUE(ok) << n;
        if (c.CursorPath) {
          ASSERT_TRUE(cursor->IsOnKey()) << n;
          EXPECT_EQ(cursor->RefNr, v + 10) << n;
        }
        if (aHinted && c.Groups && n % 101 == 0) {
          const std::vector<std::uint8_t> g = keyOf(order[(n + 1) % count]);
          const TnxRangeInfo at{g.data(), 0, 0, false, true};
          std::int64_t counted = -1, walked = 0;
          ASSERT_TRUE(tree.CountRange(T.get(), at, at, counted));
          auto p = tree.CreateIndexPath();
          tree.Iterate(T.get(), p.get(), nullptr, nullptr, at, at, nullptr, nullptr,
                       [&](void*, std::int64_t, const std::uint8_t*) {
                         ++walked;
                         return kirSkipKey;
                       },
                       nullptr);
          ASSERT_EQ(counted, walked) << n;
        }
      }
      TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(true);
    };
    fill(true);
    if (HasFatalFailure()) return;
    const test::TBTreeCheckResult got = Check(c.Index, false);
    ASSERT_TRUE(got.Ok()) << got.Text();
    ASSERT_EQ(got.Entries.size(), static_cast<std::size_t>(count));
    fill(false);
    if (HasFatalFailure()) return;
    const test::TBTreeCheckResult want = Check(c.Index, false);
    ASSERT_TRUE(want.Ok()) << want.Text();
    EXPECT_EQ(got.Entries, want.Entries);
    EXPECT_EQ(got.LeafCounts, want.LeafCounts);
    EXPECT_EQ(got.Levels, want.Levels);
    EXPECT_GT(got.Levels, 1u);
    EXPECT_GT(got.LeafCounts.size(), 40u);
  }
  T->Commit();
}

// A hint is taken only while it stands: not after a node was made or freed since (its leaf may
// not be where the key goes any more), not after a level of its transaction was rolled back
// (the leaf's entries are the older ones again), and at a nested level only on a leaf unchanged
// since. Each case sets two ranges' hints, makes one stale, and inserts the next key of that
// range: it must go the general way (the count of hinted keys stays), and the tree be sound.
TEST_F(BTree, AStaleHintIsNotTaken) {
  enum TStale { LeafSplitElsewhere, LeafFreed, LevelRolledBack, ChangedInANestedLevel, StillStanding };
  const std::pair<const char*, TStale> cases[] = {
      {"a split of the other range's leaf", LeafSplitElsewhere},
      {"its leaf freed by removals of the entries before it", LeafFreed},
      {"a nested level rolled back", LevelRolledBack},
      {"the leaf changed within a nested level", ChangedInANestedLevel},
      {"nothing in between (the hint is taken)", StillStanding},
  };
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiById);
  for (const auto& [name, stale] : cases) {
    SCOPED_TRACE(name);
    tree.DeleteAllKeys(T.get());
    std::set<std::int32_t> model;
    auto insert = [&](std::int32_t v) {
      ASSERT_TRUE(tree.InsertKey(T.get(), IdKey(v).data(), nullptr, v + 1)) << v;
      model.insert(v);
    };
    // Through a path on the entry: a removal without one would take the first hint slot.
    auto remove = [&](std::int32_t v) {
      auto p = tree.CreateIndexPath();
      ASSERT_TRUE(tree.FindKey(T.get(), IdKey(v).data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr)) << v;
      ASSERT_TRUE(tree.DeleteKey(T.get(), IdKey(v).data(), p.get(), v + 1)) << v;
      model.erase(v);
    };
    // Range A from 100 000 up, inside the tree (old entries on either side); range B from
    // 500 000 up, at its end: on leaves of their own, except where the case wants both on one.
    const bool oneLeaf = stale == ChangedInANestedLevel;
    for (std::int32_t v = 0; v < (oneLeaf ? 4 : 400); ++v) insert(10 * v);
    for (std::int32_t v = 0; v < (oneLeaf ? 0 : 400); ++v) insert(200000 + 10 * v);
    std::int32_t a = 100000, b = 500000;
    for (std::int32_t i = 0; i < (oneLeaf ? 5 : 60); ++i) {
      insert(a += 2);
      insert(b += 2);
      if (HasFatalFailure()) return;
    }
    if (oneLeaf) ASSERT_EQ(LeafOf(test::kiById, IdKey(a)), LeafOf(test::kiById, IdKey(b)));
    else ASSERT_NE(LeafOf(test::kiById, IdKey(a)), LeafOf(test::kiById, IdKey(b)));
    bool nested = false;
    switch (stale) {
      case LeafSplitElsewhere: {
        // B's keys until a node is made (a leaf split), A's leaf untouched.
        const std::uint32_t pages = Pages(test::kiById);
        while (Pages(test::kiById) == pages) insert(b += 2);
        break;
      }
      case LeafFreed: {
        // The old entries behind A go, until a leaf is freed (A's own, merged into the one
        // before: the fetch refuses a freed block whatever the shape).
        const std::uint32_t pages = Pages(test::kiById);
        for (std::int32_t v = 0; v < 400 && Pages(test::kiById) == pages; ++v) remove(10 * v);
        ASSERT_LT(Pages(test::kiById), pages);
        break;
      }
      case LevelRolledBack: {
        // A's hint moves on in a nested level that goes back: its entry is gone again.
        const std::set<std::int32_t> kept = model;
        const std::uint32_t pages = Pages(test::kiById);
        T->StartNested(true);
        insert(a + 2);
        insert(b + 2);
        ASSERT_EQ(Pages(test::kiById), pages);
        T->Rollback();
        model = kept;
        // The next key of A lies beyond the rolled-back entry.
        a += 2;
        break;
      }
      case ChangedInANestedLevel: {
        // A key from the root (the hints off, none moved) changes the leaf the hints were left
        // on, within a nested level.
        T->StartNested(true);
        nested = true;
        TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(false);
        b += 2;
        const bool ok = tree.InsertKey(T.get(), IdKey(b).data(), nullptr, b + 1);
        TnxStaticKeyBstarTreeIndexEngine::SetInsertHints(true);
        ASSERT_TRUE(ok);
        model.insert(b);
        break;
      }
      case StillStanding:
        break;
    }
    if (HasFatalFailure()) return;
    const std::uint64_t hinted = TnxStaticKeyBstarTreeIndexEngine::HintInsertCount();
    insert(a += 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(TnxStaticKeyBstarTreeIndexEngine::HintInsertCount() - hinted, stale == StillStanding ? 1u : 0u);
    if (nested) T->Commit();
    const test::TBTreeCheckResult r = Check(test::kiById, false);
    ASSERT_TRUE(r.Ok()) << r.Text();
    ASSERT_EQ(r.Entries.size(), model.size());
    std::size_t n = 0;
    for (std::int32_t v : model) EXPECT_EQ(tree.KeyEngine()->CompareKey(r.Entries[n++].Key.data(), IdKey(v).data()), 0) << v;
    T->Commit();
    T = Db->Begin(false);
  }
}

// Counts the entries an iteration hands out.
TEST_F(BTree, IterationOverRangesAndRecordNumbers) {
  // Records with Grp 0..19 twice each: ByGrp holds 40 entries.
  std::vector<std::int64_t> refs;
  for (std::int32_t i = 0; i < 40; ++i) {
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), TRow{i, i % 20, {}, "x"}, ref), 0u);
    refs.push_back(ref);
  }
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByGrp);
  std::vector<std::uint8_t> k5 = GrpKey(5), k9 = GrpKey(9);
  struct Case {
    bool StartValid, StartExcl, EndValid, EndExcl, Backward;
    std::vector<std::int32_t> Want;  // groups visited in order
  };
  auto groups = [](std::int32_t a, std::int32_t b, bool back) {
    std::vector<std::int32_t> g;
    for (std::int32_t i = a; i <= b; ++i) g.insert(g.end(), {i, i});
    if (back) std::reverse(g.begin(), g.end());
    return g;
  };
  const Case cases[] = {
      // [5, 9], (5, 9], [5, 9), (5, 9) backwards, up to 9, from 5 backwards.
      {true, false, true, false, false, groups(5, 9, false)},
      {true, true, true, false, false, groups(6, 9, false)},
      {true, false, true, true, false, groups(5, 8, false)},
      {true, true, true, true, true, groups(6, 8, true)},
      {false, false, true, false, false, groups(0, 9, false)},
      {true, false, false, false, true, groups(5, 19, true)},
  };
  for (const Case& c : cases) {
    TnxRangeInfo s{k5.data(), 0, 0, c.StartExcl, c.StartValid}, e{k9.data(), 0, 0, c.EndExcl, c.EndValid};
    std::vector<std::int32_t> seen;
    auto p = tree.CreateIndexPath();
    TnxRecordIterator it = [&](void*, std::int64_t, std::uint8_t* aRecord) {
      bool isNull = false;
      std::int32_t g = 0;
      Table->Dict.FieldsDescriptor()->GetRecordField(1, aRecord, isNull, &g);
      seen.push_back(g);
      return rirContinue;
    };
    if (c.Backward)
      tree.IterateBackward(T.get(), p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    else
      tree.Iterate(T.get(), p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    EXPECT_EQ(seen, c.Want) << c.StartExcl << c.EndExcl << c.Backward;
    EXPECT_TRUE(p->IsEof());
    // A backward estimate takes its range ends the other way round.
    std::uint32_t est = 0;
    if (c.Backward)
      tree.EstimateRecordCount(T.get(), e, s, est, true);
    else
      tree.EstimateRecordCount(T.get(), s, e, est, false);
    EXPECT_EQ(est, c.Want.size());
    // Record numbers count from the range's first end, both ways round.
    for (std::uint32_t n = 1; n <= c.Want.size(); ++n) {
      auto q = tree.CreateIndexPath();
      ASSERT_EQ(tree.RecNoSet(T.get(), n, c.Backward, nullptr, nullptr, s, e, q.get()), 0u) << n;
      std::uint32_t back = 0;
      ASSERT_EQ(tree.RecNoGet(T.get(), q.get(), c.Backward, back, nullptr, nullptr, s, e), 0u);
      EXPECT_EQ(back, n);
    }
    auto q = tree.CreateIndexPath();
    EXPECT_EQ(tree.RecNoSet(T.get(), std::uint32_t(c.Want.size()) + 1, c.Backward, nullptr, nullptr, s, e, q.get()),
              DBIERR_EOF);
    EXPECT_EQ(tree.RecNoSet(T.get(), 0, c.Backward, nullptr, nullptr, s, e, q.get()), DBIERR_BOF);
  }
  // A key iterator can skip records and stop the walk.
  std::uint32_t keys = 0, records = 0;
  auto p = tree.CreateIndexPath();
  tree.Iterate(
      T.get(), p.get(), nullptr, nullptr, TnxRangeInfo{}, TnxRangeInfo{}, nullptr,
      [&](void*, std::int64_t, std::uint8_t*) {
        ++records;
        return rirContinue;
      },
      [&](void*, std::int64_t, const std::uint8_t*) {
        ++keys;
        return keys % 2 ? kirSkipKey : (keys == 10 ? kirStop : kirContinue);
      },
      nullptr);
  EXPECT_EQ(keys, 10u);
  EXPECT_EQ(records, 4u);
}

// A walk reads each record after the caller's code has seen the one before: a record the
// callback changes ahead of the walk is handed out as changed, across leaves, both ways.
TEST_F(BTree, IterationHandsOutRecordsAsTheCallbackLeftThem) {
  std::vector<std::int64_t> refs;
  for (std::int32_t i = 0; i < 70; ++i) {
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), TRow{i, 7, i, "old"}, ref), 0u);
    refs.push_back(ref);
  }
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByGrp);
  std::vector<std::uint8_t> k7 = GrpKey(7);
  for (bool backward : {false, true}) {
    SCOPED_TRACE(backward);
    const std::string mark = backward ? "back" : "forth";
    std::vector<std::string> seen;
    TnxRecordIterator it = [&](void*, std::int64_t aRef, std::uint8_t* aRecord) {
      char name[256] = {};
      bool isNull = false;
      Table->Dict.FieldsDescriptor()->GetRecordField(3, aRecord, isNull, name);
      seen.emplace_back(name);
      // Duplicates lie in the order of their reference numbers: the next one the walk reaches.
      const auto at = std::find(refs.begin(), refs.end(), aRef) - refs.begin();
      const auto next = backward ? at - 1 : at + 1;
      if (next >= 0 && next < static_cast<std::ptrdiff_t>(refs.size())) {
        const std::int32_t id = static_cast<std::int32_t>(next);
        EXPECT_EQ(Table->Update(T.get(), refs[static_cast<std::size_t>(next)], TRow{id, 7, id, mark}), 0u);
      }
      return rirContinue;
    };
    TnxRangeInfo s{k7.data(), 0, 0, false, true}, e{k7.data(), 0, 0, false, true};
    auto p = tree.CreateIndexPath();
    if (backward)
      tree.IterateBackward(T.get(), p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    else
      tree.Iterate(T.get(), p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    ASSERT_EQ(seen.size(), refs.size());
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), mark), static_cast<std::ptrdiff_t>(refs.size() - 1));
  }
}

// A range counted by the index (one descent, each leaf's entries at once) holds as many entries as
// a walk over it hands a key iterator: ends of every kind (open, inclusive, exclusive, a leading
// field only, a text prefix), on keys present, absent, below and above all, on nulls, and on groups
// of duplicates that cross leaves; and nothing in an empty index.
TEST_F(BTree, CountedRangesHoldWhatAWalkOverThemHands) {
  auto walkCount = [&](TnxStaticKeyBstarTreeIndexEngine& aTree, const TnxRangeInfo& s, const TnxRangeInfo& e) {
    std::int64_t n = 0;
    auto p = aTree.CreateIndexPath();
    aTree.Iterate(T.get(), p.get(), nullptr, nullptr, s, e, nullptr, nullptr,
                  [&](void*, std::int64_t, const std::uint8_t*) {
                    ++n;
                    return kirSkipKey;
                  },
                  nullptr);
    return n;
  };
  // One end: its key, how many leading fields and prefix units it compares, excluded or not.
  struct End {
    std::vector<std::uint8_t> Key;
    std::int32_t Fields = 0, Partial = 0;
    bool Valid = false;
  };
  auto compare = [&](TnxStaticKeyBstarTreeIndexEngine& aTree, const std::vector<End>& aEnds, std::int64_t aTotal) {
    std::int64_t nonEmpty = 0;
    for (const End& a : aEnds)
      for (const End& b : aEnds)
        for (bool exA : {false, true})
          for (bool exB : {false, true}) {
            if ((!a.Valid && exA) || (!b.Valid && exB)) continue;
            const TnxRangeInfo s{a.Key.data(), a.Fields, a.Partial, exA, a.Valid};
            const TnxRangeInfo e{b.Key.data(), b.Fields, b.Partial, exB, b.Valid};
            std::int64_t counted = -1;
            ASSERT_TRUE(aTree.CountRange(T.get(), s, e, counted));
            const std::int64_t walked = walkCount(aTree, s, e);
            ASSERT_EQ(counted, walked) << "start " << &a - aEnds.data() << (exA ? " excluded" : "") << ", end "
                                       << &b - aEnds.data() << (exB ? " excluded" : "");
            nonEmpty += walked > 0;
            if (!a.Valid && !b.Valid) {
              EXPECT_EQ(counted, aTotal);
            }
          }
    // The cases reach into the index, not only around it.
    EXPECT_GT(nonEmpty, 10);
  };

  // Two integer fields, nulls in the first, each leading value on several leaves.
  TIndexTable pairs(*Db, "pairs.nx1", 20, [](TnxDataDictionary& d) {
    test::DefaultIndexLayout(d, 20);
    auto* k = dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByGrpCode", 0, idAll, "")->KeyDescriptor());
    k->Add("Grp");
    k->Add("Code");
  });
  pairs.Create();
  T->Commit();
  T = Db->Begin(false);
  constexpr std::int32_t kByGrpCode = 6;
  TnxStaticKeyBstarTreeIndexEngine& tree = pairs.Tree(kByGrpCode);
  auto pairKey = [&](std::optional<std::int32_t> g, std::optional<std::int32_t> c) {
    std::vector<std::uint8_t> r = pairs.Record(TRow{0, g, c, ""}), key(tree.KeyEngine()->KeyLength());
    EXPECT_EQ(tree.KeyEngine()->BuildKey(r.data(), key.data(), true, 0), 0u);
    return key;
  };
  {
    std::int64_t total = -1;
    ASSERT_TRUE(tree.CountRange(T.get(), TnxRangeInfo{}, TnxRangeInfo{}, total));
    EXPECT_EQ(total, 0);
  }
  const std::int32_t count = 8 * std::int32_t(tree.MaxLeafNodeKeyCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const std::optional<std::int32_t> g = i % 7 == 6 ? std::nullopt : std::optional<std::int32_t>(i % 7);
    ASSERT_TRUE(tree.InsertKey(T.get(), pairKey(g, (i / 7) % 5).data(), nullptr, i + 1));
  }
  // Beyond them keys each of one entry, as a join looks up unique keys: a counted equality ends
  // right after its first entry.
  const std::int32_t single = 2 * std::int32_t(tree.MaxLeafNodeKeyCount());
  for (std::int32_t i = 0; i < single; ++i)
    ASSERT_TRUE(tree.InsertKey(T.get(), pairKey(20 + i % 2, i).data(), nullptr, count + i + 1));
  ASSERT_TRUE(test::CheckBTreeStructure(tree, T.get(), test::TBTreeCheckOptions{}).Ok());
  std::vector<End> ends{End{}};
  for (auto [g, c] : std::vector<std::pair<std::optional<std::int32_t>, std::int32_t>>{
           {std::nullopt, 0}, {-1, 0}, {0, 0}, {2, 2}, {2, 9}, {5, 4}, {9, 0}, {20, 4}, {20, 5}, {21, 7}})
    for (std::int32_t fields : {0, 1}) ends.push_back(End{pairKey(g, c), fields, 0, true});
  compare(tree, ends, count + single);
  for (std::int32_t i = 0; i < single; i += 3) {
    const std::vector<std::uint8_t> k = pairKey(20 + i % 2, i);
    const TnxRangeInfo one{k.data(), 0, 0, false, true};
    std::int64_t counted = -1;
    ASSERT_TRUE(tree.CountRange(T.get(), one, one, counted));
    EXPECT_EQ(counted, 1) << i;
  }

  // A text key compared by its prefix, in a tree of several levels.
  TnxStaticKeyBstarTreeIndexEngine& names = Tree(test::kiByName);
  auto name = [](std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "e%04u", v);
    return std::string(buf);
  };
  for (std::uint32_t i = 0; i < 1500; ++i) ASSERT_TRUE(names.InsertKey(T.get(), NameKey(name(i % 700)).data(), nullptr, i + 1));
  std::vector<End> textEnds{End{}};
  for (const std::string& t : {std::string("a"), name(0), name(123), std::string("e03"), std::string("e0699"), std::string("f")})
    for (std::int32_t prefix : {0, 3}) textEnds.push_back(End{NameKey(t), 0, prefix, true});
  compare(names, textEnds, 1500);
  // The changes go before the second table closes.
  T->Rollback();
}

// Many keys counted in one call give each the count of its own equality range: keys in the index's
// order, against it and scrambled, repeated, absent, below and above all, null, on the first or last
// entry of a leaf, in groups of duplicates that cross leaves (the leaf kept from the key before must
// not be trusted for a key whose equal entries start on an earlier leaf), and compared on the
// leading field alone; none in an empty index.
TEST_F(BTree, KeysCountedTogetherCountAsEachAlone) {
  TIndexTable pairs(*Db, "keyed.nx1", 20, [](TnxDataDictionary& d) {
    test::DefaultIndexLayout(d, 20);
    auto* k = dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByGrpCode", 0, idAll, "")->KeyDescriptor());
    k->Add("Grp");
    k->Add("Code");
  });
  pairs.Create();
  T->Commit();
  T = Db->Begin(false);
  constexpr std::int32_t kByGrpCode = 6;
  TnxStaticKeyBstarTreeIndexEngine& tree = pairs.Tree(kByGrpCode);
  const std::size_t len = tree.KeyEngine()->KeyLength();
  auto pairKey = [&](std::optional<std::int32_t> g, std::optional<std::int32_t> c) {
    std::vector<std::uint8_t> r = pairs.Record(TRow{0, g, c, ""}), key(len);
    EXPECT_EQ(tree.KeyEngine()->BuildKey(r.data(), key.data(), true, 0), 0u);
    return key;
  };
  // The keys side by side, counted together, against each counted alone.
  auto check = [&](const std::vector<std::vector<std::uint8_t>>& aKeys, std::int32_t aFields, const char* aWhat) {
    SCOPED_TRACE(aWhat);
    std::vector<std::uint8_t> keys;
    for (const auto& k : aKeys) keys.insert(keys.end(), k.begin(), k.end());
    std::vector<std::int64_t> counts(aKeys.size(), -7);
    ASSERT_TRUE(tree.CountKeys(T.get(), keys.data(), len, aKeys.size(), aFields, counts.data()));
    std::int64_t total = 0;
    for (std::size_t i = 0; i < aKeys.size(); ++i) {
      const TnxRangeInfo one{aKeys[i].data(), aFields, 0, false, true};
      std::int64_t alone = -1;
      ASSERT_TRUE(tree.CountRange(T.get(), one, one, alone));
      ASSERT_EQ(counts[i], alone) << "key " << i << ", fields " << aFields;
      total += alone;
    }
    EXPECT_GT(total, 0);
  };
  {
    const std::vector<std::uint8_t> k = pairKey(1, 1);
    std::int64_t n = -1;
    ASSERT_TRUE(tree.CountKeys(T.get(), k.data(), len, 1, 0, &n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(tree.CountKeys(T.get(), nullptr, len, 0, 0, nullptr));
  }
  // Groups of (Grp, Code) of many entries each, several leaves long, nulls in Grp; then keys of one
  // entry each over two leaves more.
  const std::int32_t count = 8 * std::int32_t(tree.MaxLeafNodeKeyCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const std::optional<std::int32_t> g = i % 7 == 6 ? std::nullopt : std::optional<std::int32_t>(i % 7);
    ASSERT_TRUE(tree.InsertKey(T.get(), pairKey(g, (i / 7) % 5).data(), nullptr, i + 1));
  }
  const std::int32_t single = 2 * std::int32_t(tree.MaxLeafNodeKeyCount());
  for (std::int32_t i = 0; i < single; ++i)
    ASSERT_TRUE(tree.InsertKey(T.get(), pairKey(20 + i % 2, i).data(), nullptr, count + i + 1));
  ASSERT_TRUE(test::CheckBTreeStructure(tree, T.get(), test::TBTreeCheckOptions{}).Ok());

  std::vector<std::vector<std::uint8_t>> ordered;
  ordered.push_back(pairKey(std::nullopt, 3));
  ordered.push_back(pairKey(-1, 0));
  for (std::int32_t g = 0; g < 7; ++g)
    for (std::int32_t c = 0; c < 6; ++c) ordered.push_back(pairKey(g, c));  // Code 5: no entry
  for (std::int32_t i = 0; i < single; ++i) {
    ordered.push_back(pairKey(20 + i % 2, i));
    if (i % 5 == 0) ordered.push_back(pairKey(20 + i % 2, i));  // repeated
    if (i % 7 == 0) ordered.push_back(pairKey(20 + i % 2, i + single));  // between entries, absent
  }
  ordered.push_back(pairKey(99, 0));
  std::vector<std::vector<std::uint8_t>> reversed(ordered.rbegin(), ordered.rend()), scrambled;
  for (std::size_t i = 0; i < ordered.size(); ++i) scrambled.push_back(ordered[(i * 37) % ordered.size()]);
  for (std::int32_t fields : {0, 1}) {
    check(ordered, fields, "in order");
    check(reversed, fields, "against the order");
    check(scrambled, fields, "scrambled");
  }
  // Every distinct key of the index (the first and the last entry of each leaf among them), each
  // twice, in order and backwards.
  std::vector<std::vector<std::uint8_t>> edges;
  {
    auto p = tree.CreateIndexPath();
    std::vector<std::uint8_t> prev;
    tree.Iterate(T.get(), p.get(), nullptr, nullptr, TnxRangeInfo{}, TnxRangeInfo{}, nullptr, nullptr,
                 [&](void*, std::int64_t, const std::uint8_t* aKey) {
                   std::vector<std::uint8_t> k(aKey, aKey + len);
                   if (k != prev) edges.push_back(k);
                   prev = k;
                   return kirSkipKey;
                 },
                 nullptr);
  }
  std::vector<std::vector<std::uint8_t>> twice;
  for (const auto& k : edges) twice.insert(twice.end(), {k, k});
  check(twice, 0, "every distinct key twice");
  std::reverse(twice.begin(), twice.end());
  check(twice, 0, "every distinct key twice, backwards");
  T->Rollback();
}

TEST_F(BTree, RangeEstimatesFollowTheTreeShape) {
  // Deep trees of ByName: 22 entries a node.
  TnxStaticKeyBstarTreeIndexEngine& tree = Tree(test::kiByName);
  std::vector<std::uint32_t> order(20000);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  auto name = [](std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "e%06u", v);
    return std::string(buf);
  };
  for (std::uint32_t v : order) ASSERT_TRUE(tree.InsertKey(T.get(), NameKey(name(v)).data(), nullptr, v + 1));
  test::TBTreeCheckResult r = Check(test::kiByName);
  ASSERT_TRUE(r.Ok());
  ASSERT_GE(r.Levels, 4u);
  struct Case {
    std::uint32_t From, To;  // inclusive
  };
  for (const Case& c : {Case{0, 19999}, Case{5000, 14999}, Case{100, 2099}, Case{12345, 12360}, Case{19000, 19999}}) {
    std::vector<std::uint8_t> k1 = NameKey(name(c.From)), k2 = NameKey(name(c.To));
    TnxRangeInfo s{k1.data(), 0, 0, false, true}, e{k2.data(), 0, 0, false, true};
    std::uint32_t est = 0, exact = c.To - c.From + 1;
    tree.EstimateRecordCount(T.get(), s, e, est, false);
    // An estimate from two descents: near the truth for wide ranges, within a few leaves for
    // narrow ones, never beyond the index.
    const std::uint32_t slack = 4 * tree.MaxLeafNodeKeyCount();
    EXPECT_GE(est + slack, exact * 2 / 3) << c.From << ".." << c.To;
    EXPECT_LE(est, exact * 3 / 2 + slack) << c.From << ".." << c.To;
    EXPECT_GT(est, 0u);
    EXPECT_LE(est, 20000u);
  }
  // Ends in the wrong order, or a range with nothing in it, hold no keys.
  std::vector<std::uint8_t> hi = NameKey(name(900)), lo = NameKey(name(100)), none = NameKey("f");
  std::uint32_t est = 7;
  tree.EstimateRecordCount(T.get(), TnxRangeInfo{hi.data(), 0, 0, false, true},
                           TnxRangeInfo{lo.data(), 0, 0, false, true}, est, false);
  EXPECT_EQ(est, 0u);
  tree.EstimateRecordCount(T.get(), TnxRangeInfo{none.data(), 0, 0, false, true}, TnxRangeInfo{}, est, false);
  EXPECT_EQ(est, 0u);
}

TEST_F(BTree, DamagedNodesAreRefusedAndWalksEnd) {
  // Three levels of ByName, and a record block to point at.
  TnxStaticKeyBstarTreeIndexEngine* tree = &Tree(test::kiByName);
  std::int64_t recordRef = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, {}, {}, "a"}, recordRef), 0u);
  for (std::int32_t i = 0; i < 1500; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%05d", i);
    ASSERT_TRUE(tree->InsertKey(T.get(), NameKey(buf).data(), nullptr, 10 + i));
  }
  ASSERT_TRUE(Check(test::kiByName).Ok());
  TnxBlockNumber root = Root(test::kiByName);
  TnxBlockNumber firstLeaf = LeafOf(test::kiByName, NameKey("a"), recordRef);
  TnxBlockNumber lastLeaf = LeafOf(test::kiByName, NameKey("k01499"), 1509);
  auto ha = tree->CreateHeaderAccess(T.get(), false, false);
  TnxBlockNumber indexHeader = 0;
  {
    auto fh = Table->Table->Main->HeaderAccess(T.get(), false);
    indexHeader =
        nxGetCardinal(fh->Header() + static_cast<TnxSimpleIndicesEngine*>(Table->Indices.get())->HeaderSection(0));
  }
  ha.reset();
  struct Case {
    const char* What;
    TnxBlockNumber Block;
    std::uint32_t Offset;
    std::vector<std::uint8_t> Bytes;
    TnxErrorCode Code;
  };
  const Case cases[] = {
      {"signature", root, 0, {'X', 'X', 'X', 'X'}, DBIERR_NX_NOTINDEXBLOCK},
      {"own number", firstLeaf, 4, Card(firstLeaf + 1), DBIERR_NX_NOTINDEXBLOCK},
      {"kind", root, nxinNodeKind, {7}, DBIERR_NX_NOTINDEXBLOCK},
      {"count", firstLeaf, nxinSlotCount, {0xFF, 0xFF}, DBIERR_NX_NOTINDEXBLOCK},
      {"internal window", root, nxinFirstSlot, {1, 0}, DBIERR_NX_NOTINDEXBLOCK},
      {"child out of the file", root, 40, Card(0x00FFFFFF), DBIERR_NX_BADBLOCKNUMBER},
      {"child is a record block", root, 40, Card(nxRefBlock(recordRef)), DBIERR_NX_NOTINDEXBLOCK},
      {"child is the indices header", root, 40, Card(indexHeader), DBIERR_NX_NOTINDEXBLOCK},
      {"child is the root (a cycle)", root, 40, Card(root), DBIERR_NX_NOTINDEXBLOCK},
      {"leaf chain bent back", firstLeaf, nxinNextLeaf, Card(firstLeaf), DBIERR_NX_NOTINDEXBLOCK},
  };
  std::vector<std::uint8_t> saved(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Keep the original bytes to put back.
    {
      int fd = ::open(Table->Path().c_str(), O_RDONLY);
      T->Commit();
      T = Db->Begin(false);
      ASSERT_EQ(::pread(fd, saved.data(), c.Bytes.size(), off_t(c.Block) * 4096 + c.Offset), ssize_t(c.Bytes.size()));
      ::close(fd);
    }
    Patch(c.Block, c.Offset, c.Bytes);
    tree = &Tree(test::kiByName);
    TnxErrorCode got = 0;
    try {
      // A full walk from the front reaches every node.
      Table->Walk(T.get(), test::kiByName);
      auto p = tree->CreateIndexPath();
      tree->FindKey(T.get(), NameKey("a").data(), 0, 0, 0, p.get(), skaGreaterEqual, nullptr);
    } catch (const EnxBaseException& e) {
      got = e.ErrorCode();
    }
    EXPECT_EQ(got, c.Code);
    EXPECT_FALSE(Check(test::kiByName).Ok());
    Patch(c.Block, c.Offset, std::vector<std::uint8_t>(saved.begin(), saved.begin() + c.Bytes.size()));
    tree = &Tree(test::kiByName);
    ASSERT_TRUE(Check(test::kiByName).Ok());
  }
  // A chain bent into a circle that is sound both ways: the walk is bounded by the file.
  Patch(lastLeaf, nxinNextLeaf, Card(firstLeaf));
  Patch(firstLeaf, nxinPrevLeaf, Card(lastLeaf));
  TnxErrorCode got = 0;
  try {
    Table->Walk(T.get(), test::kiByName);
  } catch (const EnxBaseException& e) {
    got = e.ErrorCode();
  }
  EXPECT_EQ(got, DBIERR_NX_NOTINDEXBLOCK);
}

}  // namespace
}  // namespace korvi
