// The B*-tree bulk builder: entries in 4 MiB containers, runs of containers that need no merge,
// merges, key violations found while sorting and merging, and trees built bottom-up that hold
// exactly what record-by-record insertion gives, with evenly filled leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "engine/storage/nxseBTreeBulkBuilder.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;

class Bulk : public ::testing::Test {
 protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
  }
  void TearDown() override {
    if (T && !T->Done()) T->Rollback();
    T.reset();
    Tables.clear();
    Db.reset();
  }
  TIndexTable& Make(const std::string& aName, std::int32_t aNameLen) {
    Tables.push_back(std::make_unique<TIndexTable>(*Db, aName, aNameLen));
    Tables.back()->Create();
    if (!T) T = Db->Begin(false);
    return *Tables.back();
  }
  // Builds one index of a table from rows given with their reference numbers.
  TnxStaticKeyBstarTreeIndexBulkBuilder* Builder(TnxBaseBulkBuilder* aBuilder) {
    auto* b = dynamic_cast<TnxStaticKeyBstarTreeIndexBulkBuilder*>(aBuilder);
    EXPECT_NE(b, nullptr);
    return b;
  }
  test::TBTreeCheckResult Check(TIndexTable& aTable, std::int32_t aIndex) {
    test::TBTreeCheckResult r = test::CheckBTreeStructure(aTable.Tree(aIndex), T.get());
    EXPECT_TRUE(r.Ok()) << r.Text();
    return r;
  }
  std::string Name(std::uint32_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "n%07u", v);
    return buf;
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::vector<std::unique_ptr<TIndexTable>> Tables;
  std::unique_ptr<test::TTestTransaction> T;
};

TEST_F(Bulk, EntrySizesAndContainerCapacity) {
  struct Case {
    std::int32_t NameLen;  // ByName's key is two bytes longer
    std::int32_t Entry;
  };
  for (const Case& c : {Case{18, 32}, Case{6, 16}, Case{7, 32}, Case{170, 192}}) {
    TIndexTable& t = Make("e" + std::to_string(c.NameLen) + ".nx1", c.NameLen);
    auto b = t.Indices->Index(test::kiByName)->CreateBulkBuilder(T.get());
    TnxStaticKeyBstarTreeIndexBulkBuilder* bb = Builder(b.get());
    EXPECT_EQ(bb->EntrySize(), c.Entry) << c.NameLen;
    EXPECT_EQ(bb->KeysPerContainer(), 4194304 / c.Entry) << c.NameLen;
  }
}

TEST_F(Bulk, SameTreesAsRecordByRecordInsertion) {
  TIndexTable& bulk = Make("bulk.nx1", 60);
  TIndexTable& one = Make("one.nx1", 60);
  std::mt19937 rng(11);
  std::vector<TRow> rows;
  for (std::int32_t i = 0; i < 6000; ++i) {
    TRow r{i * 7 % 6007, {}, {}, ""};
    if (rng() % 5) r.Grp = std::int32_t(rng() % 40);
    if (rng() % 3 == 0) r.Code = i;  // unique where present
    if (rng() % 6) r.Name = "strom" + std::to_string(rng() % 300);
    rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), rng);
  // The bulk table gets its records first and all its keys at the end, in one builder.
  // The two files place their records differently: entries are compared by the row they name.
  std::vector<std::int64_t> refs;
  std::map<std::int64_t, std::size_t> rowOfBulk, rowOfOne;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::int64_t ref = 0;
    bulk.Records->AddRecord(T.get(), ref, bulk.Record(rows[i]).data());
    refs.push_back(ref);
    rowOfBulk[ref] = i;
    std::int64_t ref2 = 0;
    ASSERT_EQ(one.Insert(T.get(), rows[i], ref2), 0u);
    rowOfOne[ref2] = i;
  }
  // (row, key) in tree order; the reference index's key is the reference number itself.
  auto rowsOf = [](const std::vector<test::TBTreeEntry>& aEntries, std::map<std::int64_t, std::size_t>& aRowOf,
                   bool aKeyIsRef) {
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> out;
    for (const auto& e : aEntries) out.push_back({aRowOf.at(e.RefNr), aKeyIsRef ? std::vector<std::uint8_t>() : e.Key});
    return out;
  };
  std::unique_ptr<TnxBaseBulkBuilder> b = bulk.Indices->CreateBulkBuilder(T.get());
  ASSERT_NE(dynamic_cast<TnxBulkBuilderHub*>(b.get()), nullptr);
  for (std::size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(b->InsertKey(refs[i], bulk.Record(rows[i]).data(), T.get()), 0u);
  ASSERT_EQ(b->Finalize(T.get()), 0u);
  for (std::int32_t i = 0; i < bulk.Indices->IndexCount(); ++i) {
    test::TBTreeCheckResult a = Check(bulk, i), c = Check(one, i);
    EXPECT_EQ(rowsOf(a.Entries, rowOfBulk, i == 0), rowsOf(c.Entries, rowOfOne, i == 0)) << "index " << i;
    EXPECT_EQ(bulk.Walk(T.get(), i), a.Entries) << "index " << i;
    std::uint32_t n = 0;
    bulk.Indices->Index(i)->GetKeyCount(T.get(), n);
    EXPECT_EQ(n, c.Entries.size());
  }
  // A built tree takes further changes like any other.
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(bulk.Delete(T.get(), refs[i]), 0u);
  for (std::int32_t i = 0; i < 500; ++i) {
    std::int64_t ref = 0;
    ASSERT_EQ(bulk.Insert(T.get(), TRow{100000 + i, i % 3, {}, "x" + std::to_string(i)}, ref), 0u);
  }
  for (std::int32_t i = 0; i < bulk.Indices->IndexCount(); ++i) Check(bulk, i);
  // Every block of the file is accounted for.
  T->Commit();
  T.reset();
  std::vector<std::uint16_t> nk = test::NodeKeyLengths(bulk);
  bulk.Close();
  test::TStructureReport rep = test::CheckTableStructure(bulk.Path(), {}, test::IndexOwners(nk));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(Bulk, ManyContainersMergeInRunsAndPresortedInputNeedsNoMerge) {
  // 192-byte entries: 21845 to a container.
  TIndexTable& t = Make("m.nx1", 170);
  const std::uint32_t n = 100000;
  struct Case {
    const char* What;
    bool Sorted;
    std::int32_t Runs;
    std::int32_t Merges;
  };
  // Five runs are few enough to be merged in one pass straight into the tree.
  for (const Case& c : {Case{"random order", false, 5, 1}, Case{"key order", true, 1, 0}}) {
    SCOPED_TRACE(c.What);
    TnxStaticKeyBstarTreeIndexEngine& e = t.Tree(test::kiByName);
    e.DeleteAllKeys(T.get());
    // Record i has name i mod 40000; in key order each name comes with its records in turn.
    std::vector<std::uint32_t> order;
    for (std::uint32_t v = 0; v < 40000; ++v)
      for (std::uint32_t i = v; i < n; i += 40000) order.push_back(i);
    if (!c.Sorted) std::shuffle(order.begin(), order.end(), std::mt19937(3));
    auto b = e.CreateBulkBuilder(T.get());
    TnxStaticKeyBstarTreeIndexBulkBuilder* bb = Builder(b.get());
    // Names repeat every 40000 records: duplicates ordered by reference number.
    for (std::uint32_t i : order)
      ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, {}, Name(i % 40000)}).data(), T.get()), 0u);
    ASSERT_EQ(b->Finalize(T.get()), 0u);
    EXPECT_EQ(bb->ContainerCount(), 5);
    EXPECT_EQ(bb->RunCount(), c.Runs);
    EXPECT_EQ(bb->MergeCount(), c.Merges);
    test::TBTreeCheckResult r = Check(t, test::kiByName);
    ASSERT_EQ(r.Entries.size(), n);
    // In key order: name v holds references v + 1, v + 40001 and (below 20000) v + 80001.
    std::size_t at = 0;
    for (std::uint32_t v = 0; v < 40000; ++v)
      for (std::uint32_t ref = v + 1; ref <= n; ref += 40000) {
        ASSERT_LT(at, r.Entries.size());
        EXPECT_EQ(r.Entries[at].RefNr, std::int64_t(ref)) << v;
        ++at;
      }
    EXPECT_EQ(at, n);
    EXPECT_GE(r.Levels, 3u);
  }
}

// More runs than one last pass takes: the shortest are merged two at a time first, and the
// tree still holds every entry in order.
TEST_F(Bulk, MoreRunsThanOnePassAreMergedInPairsFirst) {
  TIndexTable& t = Make("r.nx1", 170);
  const std::uint32_t n = 10 * 21845;  // ten containers of 192-byte entries
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  TnxStaticKeyBstarTreeIndexEngine& e = t.Tree(test::kiByName);
  auto b = e.CreateBulkBuilder(T.get());
  TnxStaticKeyBstarTreeIndexBulkBuilder* bb = Builder(b.get());
  for (std::uint32_t i : order)
    ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, {}, Name(i % 50000)}).data(), T.get()), 0u);
  ASSERT_EQ(b->Finalize(T.get()), 0u);
  EXPECT_EQ(bb->RunCount(), 10);
  EXPECT_EQ(bb->MergeCount(), 3);  // two pairs, then the last pass over eight runs
  test::TBTreeCheckResult r = Check(t, test::kiByName);
  ASSERT_EQ(r.Entries.size(), n);
  // Name v holds the references v + 1, v + 50001, ... in turn.
  std::size_t at = 0;
  for (std::uint32_t v = 0; v < 50000; ++v)
    for (std::uint32_t ref = v + 1; ref <= n; ref += 50000) {
      ASSERT_LT(at, r.Entries.size());
      ASSERT_EQ(r.Entries[at].RefNr, std::int64_t(ref)) << v;
      ++at;
    }
  EXPECT_EQ(at, n);
}

// The reference-number index's key is the number itself: a container is ordered by the numbers
// alone, whether they come in order (a table's records read in their order), shuffled, or with a
// number twice, which the build refuses as any duplicate.
TEST_F(Bulk, TheReferenceIndexIsOrderedByItsNumbersInWhateverOrderTheyCome) {
  TIndexTable& t = Make("r.nx1", 20);
  // Numbers that rise throughout need no sort (nor its scratch); a number out of order or twice,
  // even in the last two entries, must still go to the sort and its check of equal neighbours.
  enum TChange { cNone, cShuffled, cRepeated, cShuffledRepeated, cLastTwoSwapped, cLastTwice };
  struct TCase {
    const char* What;
    TChange Change;
  };
  const std::uint32_t count = 20000;
  for (const TCase& c : {TCase{"in order", cNone}, TCase{"shuffled", cShuffled},
                         TCase{"in order, one number twice", cRepeated},
                         TCase{"shuffled, one number twice", cShuffledRepeated},
                         TCase{"in order but the last two swapped", cLastTwoSwapped},
                         TCase{"in order, the last number twice", cLastTwice}}) {
    SCOPED_TRACE(c.What);
    TnxStaticKeyBstarTreeIndexEngine& seq = t.Tree(test::kiSeq);
    seq.DeleteAllKeys(T.get());
    std::vector<std::int64_t> refs;
    for (std::uint32_t i = 0; i < count; ++i) refs.push_back(3 * std::int64_t(i) + 1);
    const bool repeated = c.Change == cRepeated || c.Change == cShuffledRepeated || c.Change == cLastTwice;
    if (c.Change == cRepeated || c.Change == cShuffledRepeated) refs[count / 2 + 1] = refs[count / 2];
    if (c.Change == cLastTwice) refs[count - 1] = refs[count - 2];
    if (c.Change == cLastTwoSwapped) std::swap(refs[count - 1], refs[count - 2]);
    if (c.Change == cShuffled || c.Change == cShuffledRepeated) std::shuffle(refs.begin(), refs.end(), std::mt19937(5));
    auto b = seq.CreateBulkBuilder(T.get());
    const std::vector<std::uint8_t> record = t.Record(TRow{1, {}, {}, ""});
    TnxErrorCode code = 0;
    try {
      for (std::int64_t r : refs) ASSERT_EQ(b->InsertKey(r, record.data(), T.get()), 0u);
      code = b->Finalize(T.get());
    } catch (const EnxBaseBulkBuilder& x) {
      code = x.ErrorCode();
    }
    if (repeated) {
      EXPECT_EQ(code, DBIERR_KEYVIOL);
      continue;
    }
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(Builder(b.get())->bsibbSortCapacity == 0, c.Change == cNone);
    const test::TBTreeCheckResult r = Check(t, test::kiSeq);
    ASSERT_EQ(r.Entries.size(), count);
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(r.Entries[i].RefNr, 3 * std::int64_t(i) + 1) << i;
  }
}

TEST_F(Bulk, DuplicatesTheIndexForbidsFailTheBuild) {
  TIndexTable& t = Make("d.nx1", 170);
  struct Case {
    const char* What;
    std::uint32_t Count;  // records; the duplicate is the first and the last one
    bool Neighbours;      // else the Ids rise and the middle one comes twice, next to itself
  };
  // In one container the sort finds it; across containers, the merge; in a container already
  // in order, the check of its neighbours; the last entry of one container and the first of the
  // next, which follow each other without a merge, the check of the stream into the tree.
  // ById's entries are 16 bytes: 262144 to a container.
  for (const Case& c : {Case{"in one container", 50, false}, Case{"across containers", 270000, false},
                        Case{"in order, in one container", 50, true}, Case{"in order, in one container", 5000, true},
                        Case{"in order, across containers", 270000, true},
                        Case{"in order, at the end of a container", 2 * 262143 + 1, true}}) {
    SCOPED_TRACE(c.What);
    TnxStaticKeyBstarTreeIndexEngine& u = t.Tree(test::kiById);
    u.DeleteAllKeys(T.get());
    auto b = u.CreateBulkBuilder(T.get());
    TnxErrorCode code = 0;
    std::string text;
    try {
      for (std::uint32_t i = 0; i < c.Count; ++i) {
        const std::int32_t half = std::int32_t(c.Count / 2);
        std::int32_t id = c.Neighbours ? (std::int32_t(i) <= half ? std::int32_t(i) : std::int32_t(i) - 1)
                                       : (i + 1 == c.Count ? 0 : std::int32_t(i));
        ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{id, {}, {}, ""}).data(), T.get()), 0u);
      }
      b->Finalize(T.get());
    } catch (const EnxBaseBulkBuilder& x) {
      code = x.ErrorCode();
      text = x.what();
    }
    EXPECT_EQ(code, DBIERR_KEYVIOL);
    EXPECT_NE(text.find("Operation: BulkCreate"), std::string::npos) << text;
    EXPECT_NE(text.find("Index: \"ById\""), std::string::npos) << text;
    EXPECT_NE(text.find("Key violation"), std::string::npos) << text;
  }
  // Among nulls ByCode takes duplicates, among values it does not.
  TnxStaticKeyBstarTreeIndexEngine& nul = t.Tree(test::kiByCode);
  nul.DeleteAllKeys(T.get());
  auto b = nul.CreateBulkBuilder(T.get());
  for (std::uint32_t i = 0; i < 10; ++i)
    ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, {}, ""}).data(), T.get()), 0u);
  ASSERT_EQ(b->Finalize(T.get()), 0u);
  EXPECT_EQ(Check(t, test::kiByCode).Entries.size(), 10u);
  nul.DeleteAllKeys(T.get());
  b = nul.CreateBulkBuilder(T.get());
  for (std::uint32_t i = 0; i < 10; ++i)
    ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, 4, ""}).data(), T.get()), 0u);
  EXPECT_THROW(b->Finalize(T.get()), EnxBaseBulkBuilder);
}

TEST_F(Bulk, LeavesAreFilledEvenly) {
  // Keys of 70 bytes: 50 entries to a leaf and a target of 40.
  TIndexTable& t = Make("f.nx1", 68);
  TnxStaticKeyBstarTreeIndexEngine& e = t.Tree(test::kiByName);
  ASSERT_EQ(e.MaxLeafNodeKeyCount(), 50u);
  struct Case {
    std::uint32_t Entries;
    std::vector<std::uint32_t> Leaves;
  };
  const Case cases[] = {
      {100, {34, 33, 33}},
      {40, {40}},  // a single leaf's worth: the leaf is the root
      {1, {1}},
      {41, {21, 20}},
      {80, {40, 40}},
  };
  for (const Case& c : cases) {
    e.DeleteAllKeys(T.get());
    auto b = e.CreateBulkBuilder(T.get());
    for (std::uint32_t i = 0; i < c.Entries; ++i)
      ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, {}, Name(i)}).data(), T.get()), 0u);
    ASSERT_EQ(b->Finalize(T.get()), 0u);
    test::TBTreeCheckResult r = Check(t, test::kiByName);
    EXPECT_EQ(r.LeafCounts, c.Leaves) << c.Entries;
    if (c.Leaves.size() == 1) {
      EXPECT_EQ(r.Levels, 1u);
      EXPECT_EQ(r.Nodes, 1u);
    }
  }
  // Sizes around node boundaries build sound trees of every height.
  for (std::uint32_t count : {2u, 39u, 81u, 399u, 1601u, 2017u, 9999u, 33333u}) {
    e.DeleteAllKeys(T.get());
    auto b = e.CreateBulkBuilder(T.get());
    for (std::uint32_t i = 0; i < count; ++i)
      ASSERT_EQ(b->InsertKey(i + 1, t.Record(TRow{0, {}, {}, Name(i)}).data(), T.get()), 0u);
    ASSERT_EQ(b->Finalize(T.get()), 0u);
    test::TBTreeCheckResult r = Check(t, test::kiByName);
    EXPECT_EQ(r.Entries.size(), count);
    // Leaves hold nearly the same number of entries.
    auto [lo, hi] = std::minmax_element(r.LeafCounts.begin(), r.LeafCounts.end());
    EXPECT_LE(*hi - *lo, 1u) << count;
  }
}

TEST_F(Bulk, RecordsWithoutAKeyAreLeftOut) {
  TIndexTable& t = Make("x.nx1", 20);
  auto b = t.Indices->Index(test::kiByCodeSet)->CreateBulkBuilder(T.get());
  for (std::int32_t i = 0; i < 100; ++i)
    ASSERT_EQ(
        b->InsertKey(i + 1, t.Record(TRow{i, {}, i % 2 ? std::optional<std::int32_t>(i) : std::nullopt, ""}).data(),
                     T.get()),
        0u);
  ASSERT_EQ(b->Finalize(T.get()), 0u);
  EXPECT_EQ(Check(t, test::kiByCodeSet).Entries.size(), 50u);
  // An empty build leaves an empty index.
  auto e = t.Indices->Index(test::kiById)->CreateBulkBuilder(T.get());
  EXPECT_EQ(e->Finalize(T.get()), 0u);
  EXPECT_EQ(t.Tree(test::kiById).CreateHeaderAccess(T.get(), false, false)->IndexRoot(), nxNoBlock);
}

// The sort and the merges order entries by a prefix of the first key field where they can: every
// kind of key that has one (integers of each width and sign, texts by bytes with and without case,
// nulls first and last, descending, a second field behind equal prefixes) must give the order of
// the key engine itself. Texts of 170 bytes make entries of 192 bytes, so that the 50 000 rows
// fill three containers and the merges meet the prefixes too.
// Indices over every kind of first key field whose order the B*-tree and the bulk builder may take
// from its value or its first bytes: integers of three widths, descending, nulls first and last,
// texts with and without case, a second field behind equal texts.
std::function<void(TnxDataDictionary&)> OrderKindsLayout(TnxFieldType aNameType) {
  return [aNameType](TnxDataDictionary& aDict) {
    TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt16, 0, 0, false);
    f.AddField("Code", "", nxtInt64, 0, 0, false);
    f.AddField("Name", "", aNameType, 170, 0, false);
    TnxMainIndicesDescriptor& ix = *aDict.IndicesDescriptor();
    auto key = [&](const char* aName) {
      return dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex(aName, 0, idAll, "")->KeyDescriptor());
    };
    auto text = [](TnxKeyFieldDescriptor* aField, bool aIgnoreCase) {
      dynamic_cast<TnxTextKeyFieldDescriptor*>(aField)->SetIgnoreCase(aIgnoreCase);
      return aField;
    };
    key("Id")->Add("Id");
    key("GrpDesc")->Add("Grp")->SetAscend(false);
    key("GrpNullsLast")->Add("Grp")->SetNullBehaviour(nbBottom);
    TnxKeyFieldDescriptor* g = key("GrpDescNullsAsAscend")->Add("Grp");
    g->SetAscend(false);
    g->SetNullBehaviour(nbAsAscend);
    key("Code")->Add("Code");
    text(key("NameNoCase")->Add("Name", &TnxTextKeyFieldDescriptor::ItemClass()), true);
    auto* k = key("NameDescGrp");
    text(k->Add("Name", &TnxTextKeyFieldDescriptor::ItemClass()), false)->SetAscend(false);
    k->Add("Grp");
    // Keys of several integer fields, compared field by field by their values.
    auto* gc = key("GrpCode");
    gc->Add("Grp");
    gc->Add("Code");
    auto* gdci = key("GrpDescCodeNullsLastId");
    gdci->Add("Grp")->SetAscend(false);
    gdci->Add("Code")->SetNullBehaviour(nbBottom);
    gdci->Add("Id");
    auto* cn = key("CodeName");
    cn->Add("Code");
    text(cn->Add("Name", &TnxTextKeyFieldDescriptor::ItemClass()), false);
  };
}

// Random rows over those keys: nulls, negative values, repeated values and texts.
TRow OrderKindsRow(std::mt19937& aRng, std::int32_t aId) {
  static const char* const stems[] = {"strom", "STROM", "Strom-", "keř", "", "stromy dlouhé jméno"};
  TRow r{aId, {}, {}, ""};
  if (aRng() % 7) r.Grp = std::int32_t(aRng() % 200) - 100;
  if (aRng() % 5) r.Code = std::int32_t(aRng());  // the whole range, negative too
  if (aRng() % 9) r.Name = std::string(stems[aRng() % 6]) + std::to_string(aRng() % 500);
  return r;
}

TEST_F(Bulk, OrderPrefixesKeepTheKeyEnginesOrder) {
  for (TnxFieldType nameType : {nxtNullString, nxtShortString}) {
    SCOPED_TRACE(nxFieldTypeName(nameType));
    auto layout = OrderKindsLayout(nameType);
    auto table = std::make_unique<TIndexTable>(*Db, std::string("p") + std::to_string(int(nameType)) + ".nx1", 170,
                                               layout);
    table->Create();
    if (!T) T = Db->Begin(false);
    TIndexTable& t = *table;
    std::mt19937 rng(5);
    std::vector<std::pair<std::int64_t, TRow>> rows;
    std::vector<std::vector<std::uint8_t>> records;
    for (std::int32_t i = 0; i < 50000; ++i) {
      TRow r = OrderKindsRow(rng, i);
      std::int64_t ref = 0;
      records.push_back(t.Record(r));
      t.Records->AddRecord(T.get(), ref, records.back().data());
      rows.push_back({ref, r});
    }
    for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
      auto b = t.Indices->Index(i)->CreateBulkBuilder(T.get());
      for (std::size_t j = 0; j < rows.size(); ++j)
        ASSERT_EQ(b->InsertKey(rows[j].first, records[j].data(), T.get()), 0u);
      ASSERT_EQ(b->Finalize(T.get()), 0u);
      test::TBTreeCheckResult r = Check(t, i);
      EXPECT_EQ(r.Entries, t.Expected(i, rows)) << t.Indices->Index(i)->IndexName();
    }
    T->Rollback();
    T.reset();
    table.reset();
  }
}

// Entries that come in the tree's order already (a pack's copy of a table whose records follow
// the key) are kept as they come, and entries nearly in that order are sorted: every index of
// every kind of first key field gives the key engine's tree either way.
TEST_F(Bulk, EntriesInTheTreesOrderOrNearlySoGiveTheSameTree) {
  auto table = std::make_unique<TIndexTable>(*Db, "sorted.nx1", 170, OrderKindsLayout(nxtNullString));
  table->Create();
  T = Db->Begin(false);
  TIndexTable& t = *table;
  std::mt19937 rng(17);
  std::vector<std::pair<std::int64_t, TRow>> rows;
  std::map<std::int64_t, std::size_t> rowOf;
  std::vector<std::vector<std::uint8_t>> records;
  // Below one container for every index (4 096 or more entries take the prefix's radix sort).
  for (std::int32_t i = 0; i < 6000; ++i) {
    TRow r = OrderKindsRow(rng, i);
    std::int64_t ref = 0;
    records.push_back(t.Record(r));
    t.Records->AddRecord(T.get(), ref, records.back().data());
    rowOf[ref] = rows.size();
    rows.push_back({ref, r});
  }
  enum TOrder { oTree, oNeighboursSwapped, oEqualKeysFalling };
  for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
    const std::vector<test::TBTreeEntry> expected = t.Expected(i, rows);
    for (TOrder order : {oTree, oNeighboursSwapped, oEqualKeysFalling}) {
      SCOPED_TRACE(t.Indices->Index(i)->IndexName() + " order " + std::to_string(int(order)));
      std::vector<test::TBTreeEntry> feed = expected;
      if (order == oNeighboursSwapped) {
        // The last two entries of different keys change places.
        std::size_t j = feed.size() - 1;
        while (j > 0 && feed[j - 1].Key == feed[j].Key) --j;
        ASSERT_GT(j, 0u);
        std::swap(feed[j - 1], feed[j]);
      } else if (order == oEqualKeysFalling) {
        // The runs of equal keys with their references falling.
        bool any = false;
        for (std::size_t a = 0; a < feed.size();) {
          std::size_t e = a + 1;
          while (e < feed.size() && feed[e].Key == feed[a].Key) ++e;
          if (e - a > 1) any = true;
          std::reverse(feed.begin() + std::ptrdiff_t(a), feed.begin() + std::ptrdiff_t(e));
          a = e;
        }
        if (!any) continue;  // a unique index: no run to turn
      }
      TnxBaseIndexEngine* ix = t.Indices->Index(i);
      ix->DeleteAllKeys(T.get());
      auto b = ix->CreateBulkBuilder(T.get());
      for (const test::TBTreeEntry& e : feed)
        ASSERT_EQ(b->InsertKey(e.RefNr, records[rowOf.at(e.RefNr)].data(), T.get()), 0u);
      ASSERT_EQ(b->Finalize(T.get()), 0u);
      EXPECT_EQ(Check(t, i).Entries, expected);
    }
  }
  T->Rollback();
  T.reset();
  table.reset();
}

// Record-by-record inserts and searches over the same kinds of keys: the descent compares an
// integer first field by its value and goes to the key engine only for equal values, nulls and
// partial keys, so every tree must still hold the key engine's order and every key must be found.
TEST_F(Bulk, RecordByRecordInsertsAndSearchesKeepTheKeyEnginesOrder) {
  auto table = std::make_unique<TIndexTable>(*Db, "inserts.nx1", 170, OrderKindsLayout(nxtNullString));
  table->Create();
  T = Db->Begin(false);
  TIndexTable& t = *table;
  std::mt19937 rng(11);
  std::vector<std::pair<std::int64_t, TRow>> rows;
  std::vector<std::vector<std::uint8_t>> records;
  for (std::int32_t i = 0; i < 20000; ++i) {
    TRow r = OrderKindsRow(rng, i);
    std::int64_t ref = 0;
    records.push_back(t.Record(r));
    t.Records->AddRecord(T.get(), ref, records.back().data());
    ASSERT_EQ(t.Indices->InsertKeys(T.get(), records.back().data(), ref, nullptr), 0u);
    rows.push_back({ref, r});
  }
  // A row none of the indices holds: an Id, a group and a name no row has.
  const std::vector<std::uint8_t> absent = t.Record(TRow{-7, 150, {}, "nic takového"});
  for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
    if (i == 0) continue;  // the reference numbers' index has no key of a record
    TnxBaseIndexEngine* ix = t.Indices->Index(i);
    SCOPED_TRACE(ix->IndexName());
    test::TBTreeCheckResult r = Check(t, i);
    EXPECT_EQ(r.Entries, t.Expected(i, rows));
    TnxBaseKeyEngine* k = ix->KeyEngine();
    std::vector<std::uint8_t> key(k->KeyLength());
    auto path = ix->CreateIndexPath();
    for (std::size_t j = 0; j < rows.size(); j += 37) {
      ASSERT_EQ(k->BuildKey(records[j].data(), key.data(), true, 0), 0u);
      ASSERT_TRUE(ix->FindKey(T.get(), key.data(), 0, 0, 0, path.get(), skaEqualFirst, nullptr)) << "row " << j;
      EXPECT_EQ(k->CompareKey(key.data(), path->Key, 0, 0), 0) << "row " << j;
      // A search on the key's first fields finds the first entry of those values in the tree's
      // order (the entries are in the key engine's order).
      for (std::int32_t fields = 1; fields < k->MaxFieldCount(); ++fields) {
        ASSERT_TRUE(ix->FindKey(T.get(), key.data(), fields, 0, 0, path.get(), skaEqualFirst, nullptr))
            << "row " << j << ", " << fields << " fields";
        EXPECT_EQ(k->CompareKey(key.data(), path->Key, fields, 0), 0) << "row " << j << ", " << fields << " fields";
        const auto& all = r.Entries;
        const auto first = std::partition_point(all.begin(), all.end(), [&](const test::TBTreeEntry& e) {
          return k->CompareKey(key.data(), e.Key.data(), fields, 0) > 0;
        });
        ASSERT_NE(first, all.end());
        EXPECT_EQ(path->RefNr, first->RefNr) << "row " << j << ", " << fields << " fields";
      }
    }
    if (ix->IndexName() == "Code") continue;  // the absent row's null code is held by others
    ASSERT_EQ(k->BuildKey(absent.data(), key.data(), true, 0), 0u);
    EXPECT_FALSE(ix->FindKey(T.get(), key.data(), 0, 0, 0, path.get(), skaEqualFirst, nullptr));
  }
  T->Rollback();
  T.reset();
  table.reset();
}

}  // namespace
}  // namespace korvi
