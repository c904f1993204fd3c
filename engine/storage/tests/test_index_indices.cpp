// The indices engine of a table: its header block, keys kept in step on insert, update and delete
// with undo and key-violation messages, indices added and removed, the checks made when a table
// is opened, engine names looked up in the registries, and the bulk builders' entry checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;

std::string LastMessageIndexIndices() {
  TnxErrorCode c;
  std::string m;
  EnxBaseException::GetLastConvertedException(c, m);
  return m;
}

// The tests' record: Id (required), Grp and Code integers, Name a text of aNameLength.
void FourFields(TnxDataDictionary& aDict, int aNameLength) {
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, aNameLength, 0, false);
}

// Three unique indices after the reference index: on Id, Grp and Code.
void ThreeUnique(TnxDataDictionary& aDict) {
  FourFields(aDict, 20);
  for (const char* n : {"Id", "Grp", "Code"})
    dynamic_cast<TnxCompKeyDescriptor*>(
        aDict.IndicesDescriptor()->AddIndex(std::string("U") + n, 0, idNone, "")->KeyDescriptor())
        ->Add(n);
}

class Indices : public ::testing::Test {
 protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
  }
  void Make(TIndexTable::TLayout aLayout = {}) {
    Table = std::make_unique<TIndexTable>(*Db, "i.nx1", 40, aLayout);
    Table->Create();
    T = Db->Begin(false);
  }
  void TearDown() override {
    if (T && !T->Done()) T->Rollback();
    T.reset();
    Table.reset();
    Db.reset();
  }
  std::vector<test::TBTreeEntry> Entries(std::int32_t aIndex) {
    test::TBTreeCheckResult r = test::CheckBTreeStructure(Table->Tree(aIndex), T.get());
    EXPECT_TRUE(r.Ok()) << r.Text();
    return r.Entries;
  }
  std::vector<std::vector<test::TBTreeEntry>> AllEntries() {
    std::vector<std::vector<test::TBTreeEntry>> out;
    for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i) out.push_back(Entries(i));
    return out;
  }
  // Commits, checks with the file closed that every block is claimed once (no two trees were
  // given the same node), reopens and begins the next transaction.
  void CommitAndCheckFile() {
    T->Commit();
    T.reset();
    test::TStructureReport rep = test::CloseAndCheckStructure(*Table);
    EXPECT_TRUE(rep.Ok()) << rep.Text();
    Table->Open();
    T = Db->Begin(false);
  }
  // Every tree sound and holding exactly the keys of aRows, in order; with aCounts also the
  // header's node and key counts equal to what the walk found.
  void ExpectTreesHold(const std::vector<std::pair<std::int64_t, TRow>>& aRows, const std::string& aWhen,
                       bool aCounts = true) {
    for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i) {
      test::TBTreeCheckResult r = test::CheckBTreeStructure(Table->Tree(i), T.get());
      ASSERT_TRUE(r.Ok()) << aWhen << ", index " << i << ":\n" << r.Text();
      ASSERT_EQ(r.Entries, Table->Expected(i, aRows)) << aWhen << ", index " << i;
      if (!aCounts) continue;
      auto ha = Table->Indices->Index(i)->CreateHeaderAccess(T.get(), false, false);
      EXPECT_EQ(ha->IndexPageCount(), r.Nodes) << aWhen << ", index " << i;
      EXPECT_EQ(ha->IndexKeyCount(), r.Entries.size()) << aWhen << ", index " << i;
    }
  }
  // The indices header block of the table's file, read past the engines.
  std::vector<std::uint8_t> HeaderBlock() {
    auto* e = static_cast<TnxSimpleIndicesEngine*>(Table->Indices.get());
    auto fh = Table->Table->Main->HeaderAccess(T.get(), false);
    TnxBlockNumber blk = nxGetCardinal(fh->Header() + e->HeaderSection(0));
    TnxBlockHold h;
    h.Block = e->ReadHeaderBlock(T.get(), Table->Table->Main.get(), blk, false, h.Method);
    return std::vector<std::uint8_t>(h.Block, h.Block + nxihKeyLen + nxihSize);
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> Table;
  std::unique_ptr<test::TTestTransaction> T;
};

TEST_F(Indices, ANewTableHasOneHeaderBlockWithEveryIndexEmpty) {
  Make();
  ASSERT_EQ(Table->Indices->IndexCount(), 6);
  std::vector<std::uint8_t> h = HeaderBlock();
  EXPECT_TRUE(nxHasSignature(h.data(), "NXIH"));
  EXPECT_EQ(h[nxinNodeKind], nxnkHeader);
  for (std::uint32_t i = 0; i < nxMaxIndexNumbers; ++i) {
    std::uint16_t want = i < 6 ? Table->Indices->Index(std::int32_t(i))->KeyEngine()->KeyLength() : 0;
    EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 2 * i), want) << i;
    EXPECT_EQ(nxGetCardinal(h.data() + nxihRoot + 4 * i), nxNoBlock) << i;
    EXPECT_EQ(nxGetCardinal(h.data() + nxihKeyCount + 4 * i), 0u) << i;
    EXPECT_EQ(nxGetCardinal(h.data() + nxihPageCount + 4 * i), 0u) << i;
  }
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen), 8u) << "the reference number key";
  // Keys land in the header's counts.
  std::int64_t ref = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 2, 3, "a"}, ref), 0u);
  h = HeaderBlock();
  for (std::uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(nxGetCardinal(h.data() + nxihKeyCount + 4 * i), 1u) << i;
    EXPECT_EQ(nxGetCardinal(h.data() + nxihPageCount + 4 * i), 1u) << i;
    EXPECT_NE(nxGetCardinal(h.data() + nxihRoot + 4 * i), nxNoBlock) << i;
  }
}

TEST_F(Indices, EveryIndexLearnsItsHeaderBlockAlsoWhenItsRecordsScopeKeepsTheBlock) {
  // The keys of one record share the header block: the first index reads it, the later ones
  // take it from the record's scope. Each of them must still note the block's number, or every
  // later access of theirs fetches the file header again to find it.
  Make();
  auto* e = static_cast<TnxSimpleIndicesEngine*>(Table->Indices.get());
  std::int64_t ref = 0;
  for (std::int32_t i = 1; i <= 3; ++i) ASSERT_EQ(Table->Insert(T.get(), TRow{i, i, i, "a"}, ref), 0u);
  auto fh = Table->Table->Main->HeaderAccess(T.get(), false);
  const TnxBlockNumber blk = nxGetCardinal(fh->Header() + e->HeaderSection(0));
  ASSERT_NE(blk, nxNoBlock);
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(e->KnownHeaderBlock(i), blk) << i;
  EXPECT_EQ(AllEntries()[1].size(), 3u);
}

TEST_F(Indices, ADuplicateInTheThirdUniqueIndexUndoesTheFirstTwo) {
  Make(ThreeUnique);
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 10, 100, "a"}, a), 0u);
  auto before = AllEntries();
  // New Id and Grp, but the Code of the first record.
  std::vector<std::uint8_t> rec = Table->Record(TRow{2, 20, 100, "b"});
  Table->Records->AddRecord(T.get(), b, rec.data());
  EXPECT_EQ(Table->Indices->InsertKeys(T.get(), rec.data(), b, nullptr), DBIERR_KEYVIOL);
  std::string m = LastMessageIndexIndices();
  EXPECT_EQ(m.rfind(nxOrgMarker, 0), 0u) << m;
  EXPECT_NE(m.find("\r\nOperation: Insert\r\n"), std::string::npos) << m;
  EXPECT_NE(m.find("\r\nIndex: \"UCode\"\r\n"), std::string::npos) << m;
  EXPECT_NE(m.find("\r\nRefNr: " + std::to_string(b)), std::string::npos) << m;
  EXPECT_NE(m.find("\r\nFile: \"" + Table->Table->Main->fiName() + "\"\r\n"), std::string::npos) << m;
  EXPECT_EQ(AllEntries(), before) << "the keys of the first indices are taken out again";
  EXPECT_EQ(T->CheckState(), 0u);
}

// The indices of one record share the header blocks of their file: a root split or a new node
// made for one index must be what the next index of the same record reads (its page count, the
// file's block count), or two trees would be handed the same block. Every record here grows all
// six trees together, and each of them splits its root. The same holds for updates, which move
// every key of a record at once, and deletes, which shrink all six trees together and give their
// emptied nodes back to the file.
TEST_F(Indices, TheKeysOfOneRecordSeeTheSplitsAndBlocksOfTheIndicesBeforeThem) {
  Make();
  std::vector<std::pair<std::int64_t, TRow>> rows;
  auto roots = [&]() {
    std::vector<TnxBlockNumber> r;
    for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i)
      r.push_back(Table->Indices->Index(i)->CreateHeaderAccess(T.get(), false, false)->IndexRoot());
    return r;
  };
  auto check = [&](const std::string& aWhen) { ExpectTreesHold(rows, aWhen); };
  std::vector<TnxBlockNumber> before = roots();
  std::uint32_t rootChanges = 0;
  for (std::int32_t n = 0; n < 3000; ++n) {
    // Ids descending, codes ascending, groups spread: the trees split at different records.
    TRow row{100000 - n, (n * 7919) % 3000, n, std::string(30, static_cast<char>('a' + n % 26)) + std::to_string(n)};
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u) << n;
    rows.emplace_back(ref, row);
    std::vector<TnxBlockNumber> now = roots();
    if (now != before) {
      ++rootChanges;
      ASSERT_NO_FATAL_FAILURE(check("after record " + std::to_string(n)));
      before = now;
    }
  }
  EXPECT_GE(rootChanges, 4u) << "meant to split the roots of several indices";
  // A code twice, refused by the fourth index after the three before it took their keys: those
  // come out again.
  std::vector<std::uint8_t> rec = Table->Record(TRow{-1, -1, 5, "dup"});
  std::int64_t dup = 0;
  Table->Records->AddRecord(T.get(), dup, rec.data());
  EXPECT_EQ(Table->Indices->InsertKeys(T.get(), rec.data(), dup, nullptr), DBIERR_KEYVIOL);
  Table->Records->DeleteRecord(T.get(), dup);
  ASSERT_NO_FATAL_FAILURE(check("after the refused record"));
  // The nodes of all six trees together.
  auto pages = [&]() {
    std::uint32_t p = 0;
    for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i)
      p += Table->Indices->Index(i)->CreateHeaderAccess(T.get(), false, false)->IndexPageCount();
    return p;
  };
  const std::uint32_t pagesInserted = pages();
  // Every other record gets new values in every index (its Id and code past all others, its
  // group and name moved): the trees split at their right ends while their left parts thin out
  // and give nodes back. Checked every 150 records.
  for (std::size_t r = 0; r < rows.size(); r += 2) {
    const std::int32_t n = static_cast<std::int32_t>(r);
    TRow row{200000 + n, (n * 31) % 97, 3000 + n, std::string(30, static_cast<char>('z' - n % 26)) + std::to_string(n)};
    ASSERT_EQ(Table->Update(T.get(), rows[r].first, row), 0u) << r;
    rows[r].second = row;
    if (r % 300 == 0) {
      ASSERT_NO_FATAL_FAILURE(check("after updating record " + std::to_string(r)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(check("after the updates"));
  const std::uint32_t pagesUpdated = pages();
  EXPECT_NE(pagesUpdated, pagesInserted) << "meant to change the trees' nodes while updating";
  // An update refused by the code index after the indices before it moved their keys: they are
  // moved back.
  EXPECT_EQ(Table->Update(T.get(), rows[1].first, TRow{300000, 1, rows[3].second.Code, "refused"}), DBIERR_KEYVIOL);
  ASSERT_NO_FATAL_FAILURE(check("after the refused update"));
  // Two records of three go, spread over every tree: nodes empty and go back to the file while
  // the next index of the same record takes its keys out of nodes of its own.
  for (std::size_t r = rows.size(); r-- > 0;) {
    if (r % 3 == 0) continue;
    ASSERT_EQ(Table->Delete(T.get(), rows[r].first), 0u) << r;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
    if (r % 300 == 1) {
      ASSERT_NO_FATAL_FAILURE(check("after deleting record " + std::to_string(r)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(check("after the deletes"));
  EXPECT_LT(pages(), pagesUpdated) << "meant to give nodes back while deleting";
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(check("after reopening"));
}

TEST_F(Indices, AnUpdateMovesChangedKeysAndRestoresOnACollision) {
  Make();
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 5, 11, "lipa"}, a), 0u);
  ASSERT_EQ(Table->Insert(T.get(), TRow{2, 5, {}, "dub"}, b), 0u);
  auto before = AllEntries();
  // Id of the first record: ById refuses after ByGrp ... are untouched, and index 0 (the
  // reference number, unchanged) too; the old keys are back.
  EXPECT_EQ(Table->Update(T.get(), b, TRow{1, 6, 12, "buk"}), DBIERR_KEYVIOL);
  EXPECT_NE(LastMessageIndexIndices().find("Operation: Modify/Insert"), std::string::npos) << LastMessageIndexIndices();
  EXPECT_NE(LastMessageIndexIndices().find("Index: \"ById\""), std::string::npos) << LastMessageIndexIndices();
  EXPECT_EQ(AllEntries(), before);
  // A later index refusing restores the earlier ones it had changed.
  EXPECT_EQ(Table->Update(T.get(), b, TRow{3, 7, 11, "buk"}), DBIERR_KEYVIOL);
  EXPECT_NE(LastMessageIndexIndices().find("Index: \"ByCode\""), std::string::npos) << LastMessageIndexIndices();
  EXPECT_EQ(AllEntries(), before);
  EXPECT_EQ(T->CheckState(), 0u);
  // A record that gets a code joins ByCodeSet; one that loses it leaves.
  ASSERT_EQ(Table->Update(T.get(), b, TRow{2, 5, 12, "dub"}), 0u);
  EXPECT_EQ(Entries(test::kiByCodeSet).size(), 2u);
  ASSERT_EQ(Table->Update(T.get(), a, TRow{1, 5, {}, "lipa"}), 0u);
  std::vector<test::TBTreeEntry> set = Entries(test::kiByCodeSet);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].RefNr, b);
  // Deleting a record without a key in ByCodeSet leaves that index alone.
  ASSERT_EQ(Table->Delete(T.get(), a), 0u);
  EXPECT_EQ(Entries(test::kiByCodeSet), set);
  EXPECT_EQ(Entries(test::kiById).size(), 1u);
}

// A key that moves a little stays on its leaf and is rewritten there; one that moves far, or to
// either end of its leaf, goes as a removal and an insertion. Whichever way each change goes, the
// trees must hold exactly the keys of the records (in order, with every separator, count and
// chain as the structure check wants them): groups and names moved by a few places and by many,
// under a run that keeps its ways and outside one, in nested levels committed and rolled back,
// and with a path of the changed index that must stand on the new entry.
TEST_F(Indices, KeysMovedAlongTheirLeafAreRewrittenThereAsARemovalAndInsertionWouldLeaveThem) {
  Make();
  std::vector<std::pair<std::int64_t, TRow>> rows;
  auto name = [](std::int32_t aN) {
    char b[16];
    std::snprintf(b, sizeof b, "dub %06d", aN);
    return std::string(b);
  };
  for (std::int32_t n = 0; n < 2500; ++n) {
    TRow row{n + 1, n * 10, n, name(n * 10)};
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u);
    rows.emplace_back(ref, row);
  }
  auto check = [&](const std::string& aWhen) { ExpectTreesHold(rows, aWhen); };
  std::mt19937 rng(17);
  auto moved = [&](const TRow& aRow) {
    TRow r = aRow;
    const std::uint32_t how = rng() % 10;
    // A few places either way (neighbours 10 apart), now and then across the whole table.
    const std::int32_t step = how < 8 ? static_cast<std::int32_t>(rng() % 61) - 30
                                      : static_cast<std::int32_t>(rng() % 50000) - 25000;
    r.Grp = *aRow.Grp + step;
    if (rng() % 3 == 0) r.Name = name(*r.Grp + static_cast<std::int32_t>(rng() % 7));
    return r;
  };
  const std::uint64_t inPlaceBefore = TnxStaticKeyBstarTreeIndexEngine::InPlaceKeyChangeCount();
  for (std::int32_t step = 0; step < 1500; ++step) {
    std::pair<std::int64_t, TRow>& pick = rows[rng() % rows.size()];
    TRow r = moved(pick.second);
    ASSERT_EQ(Table->Update(T.get(), pick.first, r), 0u) << step;
    pick.second = r;
    if (step % 250 == 0) {
      ASSERT_NO_FATAL_FAILURE(check("after step " + std::to_string(step)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(check("after the single changes"));
  const std::uint64_t inPlace = TnxStaticKeyBstarTreeIndexEngine::InPlaceKeyChangeCount() - inPlaceBefore;
  EXPECT_GT(inPlace, 1000u) << "most moves by a few places stay on their leaf";
  EXPECT_LT(inPlace, 1500u * 2) << "the far moves and those at a leaf's ends go the general way";
  // Under a run that keeps the ways of its indices between records, in key order and at random.
  {
    TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
    for (std::size_t k = 0; k < rows.size(); k += 3) {
      TRow r = moved(rows[k].second);
      ASSERT_EQ(Table->Update(T.get(), rows[k].first, r), 0u) << k;
      rows[k].second = r;
    }
    for (std::int32_t step = 0; step < 400; ++step) {
      std::pair<std::int64_t, TRow>& pick = rows[rng() % rows.size()];
      if (rng() % 4 == 0) {
        ASSERT_EQ(Table->Delete(T.get(), pick.first), 0u);
        std::int64_t ref = 0;
        ASSERT_EQ(Table->Insert(T.get(), pick.second, ref), 0u);
        pick.first = ref;
        continue;
      }
      TRow r = moved(pick.second);
      ASSERT_EQ(Table->Update(T.get(), pick.first, r), 0u) << step;
      pick.second = r;
    }
  }
  ASSERT_NO_FATAL_FAILURE(check("after the run"));
  // Nested levels: a rolled back one leaves the leaves as they were, a committed one its changes.
  for (std::int32_t level = 0; level < 6; ++level) {
    const std::vector<std::pair<std::int64_t, TRow>> before = rows;
    T->StartNested(true);
    for (std::int32_t k = 0; k < 200; ++k) {
      std::pair<std::int64_t, TRow>& pick = rows[rng() % rows.size()];
      TRow r = moved(pick.second);
      ASSERT_EQ(Table->Update(T.get(), pick.first, r), 0u);
      pick.second = r;
    }
    ASSERT_NO_FATAL_FAILURE(check("inside nested level " + std::to_string(level)));
    if (level % 2 == 0) {
      T->Rollback();
      rows = before;
    } else {
      T->Commit();
    }
    ASSERT_NO_FATAL_FAILURE(check("after nested level " + std::to_string(level)));
  }
  // A path of the group index stands on the new entry after the change, by key and number.
  {
    TnxBaseIndexEngine* e = Table->Indices->Index(test::kiByGrp);
    std::unique_ptr<TnxBaseIndexPath> path = e->CreateIndexPath();
    std::pair<std::int64_t, TRow>& pick = rows[rows.size() / 2];
    const std::uint64_t was = TnxStaticKeyBstarTreeIndexEngine::InPlaceKeyChangeCount();
    std::vector<std::uint8_t> old(Table->RecLen);
    Table->Records->ReadRecord(T.get(), pick.first, old.data());
    TRow r = pick.second;
    // Between the record's own key and its neighbour's, on the same leaf.
    r.Grp = *r.Grp + 1;
    std::vector<std::uint8_t> rec = Table->Record(r);
    ASSERT_EQ(Table->Indices->UpdateKeys(T.get(), old.data(), rec.data(), pick.first, pick.first, path.get()), 0u);
    Table->Records->UpdateRecord(T.get(), pick.first, rec.data(), nullptr);
    pick.second = r;
    EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::InPlaceKeyChangeCount(), was);
    std::vector<std::uint8_t> key(e->KeyEngine()->KeyLength());
    ASSERT_EQ(e->KeyEngine()->BuildKey(rec.data(), key.data(), false, pick.first), 0u);
    EXPECT_TRUE(path->IsOnKey());
    EXPECT_EQ(path->RefNr, pick.first);
    EXPECT_EQ(e->KeyEngine()->CompareKey(path->Key, key.data(), 0, 0), 0);
    // The next step from there is the entry after it in the index's order.
    std::vector<test::TBTreeEntry> all = Table->Walk(T.get(), test::kiByGrp);
    auto it = std::find_if(all.begin(), all.end(), [&](const test::TBTreeEntry& x) { return x.RefNr == pick.first; });
    ASSERT_NE(it, all.end());
    if (++it != all.end()) {
      ASSERT_TRUE(e->NextKey(T.get(), path.get(), nullptr));
      EXPECT_EQ(path->RefNr, it->RefNr);
    }
  }
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(check("after reopening"));
}

// A name changed in every record of a table (each record's key passing all others of its name)
// has the old entry removed on the leaf its search found and the new one inserted: the trees must
// hold exactly the records' keys, with their counts, in and outside a run that keeps its ways,
// in a nested level rolled back; a path of the index ends on the new entry; a later index that
// refuses its key has the moved one put back.
TEST_F(Indices, ANameThatMovesPastItsLeafLeavesItsOldEntryOnThatLeafAndGoesWhereAnInsertionPutsIt) {
  // The name's index between a unique one before it and one after it.
  Make([](TnxDataDictionary& d) {
    FourFields(d, 30);
    TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
    for (auto [index, field, dups] : {std::tuple{"ById", "Id", idNone}, std::tuple{"ByName", "Name", idAll},
                                      std::tuple{"ByCode", "Code", idNone}})
      dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex(index, 0, dups, "")->KeyDescriptor())->Add(field);
  });
  constexpr std::int32_t byName = 2;
  std::vector<std::pair<std::int64_t, TRow>> rows;
  auto name = [](std::int32_t aArea, bool aSecond) {
    return "katastr " + std::to_string(100 + aArea) + (aSecond ? " II" : "");
  };
  std::mt19937 rng(23);
  for (std::int32_t n = 0; n < 3000; ++n) {
    TRow row{n + 1, n, n, name(static_cast<std::int32_t>(rng() % 30), false)};
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u);
    rows.emplace_back(ref, row);
  }
  auto renameAll = [&](bool aSecond) {
    for (auto& [ref, row] : rows) {
      TRow r = row;
      r.Name = name(std::stoi(row.Name.substr(8, 3)) - 100, aSecond);
      ASSERT_EQ(Table->Update(T.get(), ref, r), 0u) << ref;
      row = r;
    }
  };
  const std::uint64_t removedBefore = TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount();
  ASSERT_NO_FATAL_FAILURE(renameAll(true));
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the first names"));
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount() - removedBefore, 1000u)
      << "most old entries leave a leaf that keeps half of its entries";
  {
    TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
    ASSERT_NO_FATAL_FAILURE(renameAll(false));
    // Removals of the run's own kept way mixed in: a deletion and the record added again.
    for (std::int32_t step = 0; step < 300; ++step) {
      std::pair<std::int64_t, TRow>& pick = rows[rng() % rows.size()];
      ASSERT_EQ(Table->Delete(T.get(), pick.first), 0u);
      std::int64_t ref = 0;
      ASSERT_EQ(Table->Insert(T.get(), pick.second, ref), 0u);
      pick.first = ref;
    }
    ASSERT_NO_FATAL_FAILURE(renameAll(true));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the run"));
  {
    const std::vector<std::pair<std::int64_t, TRow>> before = rows;
    T->StartNested(true);
    ASSERT_NO_FATAL_FAILURE(renameAll(false));
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "inside the nested level"));
    T->Rollback();
    rows = before;
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the nested level"));
  }
  // A path of the name index stands on the moved entry, by key and number.
  {
    TnxBaseIndexEngine* e = Table->Indices->Index(byName);
    std::unique_ptr<TnxBaseIndexPath> path = e->CreateIndexPath();
    std::pair<std::int64_t, TRow>& pick = rows[rows.size() / 2];
    std::vector<std::uint8_t> old(Table->RecLen);
    Table->Records->ReadRecord(T.get(), pick.first, old.data());
    TRow r = pick.second;
    r.Name = name(std::stoi(r.Name.substr(8, 3)) - 100 + 7, false);
    const std::uint64_t was = TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount();
    std::vector<std::uint8_t> rec = Table->Record(r);
    ASSERT_EQ(Table->Indices->UpdateKeys(T.get(), old.data(), rec.data(), pick.first, pick.first, path.get()), 0u);
    Table->Records->UpdateRecord(T.get(), pick.first, rec.data(), nullptr);
    pick.second = r;
    EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount(), was);
    std::vector<std::uint8_t> key(e->KeyEngine()->KeyLength());
    ASSERT_EQ(e->KeyEngine()->BuildKey(rec.data(), key.data(), false, pick.first), 0u);
    EXPECT_TRUE(path->IsOnKey());
    EXPECT_EQ(path->RefNr, pick.first);
    EXPECT_EQ(e->KeyEngine()->CompareKey(path->Key, key.data(), 0, 0), 0);
    std::vector<test::TBTreeEntry> all = Table->Walk(T.get(), byName);
    auto it = std::find_if(all.begin(), all.end(), [&](const test::TBTreeEntry& x) { return x.RefNr == pick.first; });
    ASSERT_NE(it, all.end());
    if (++it != all.end()) {
      ASSERT_TRUE(e->NextKey(T.get(), path.get(), nullptr));
      EXPECT_EQ(path->RefNr, it->RefNr);
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the path's change"));
  // The name moves (its old entry removed on its leaf), then the code index refuses a code
  // another record holds: the name's entry is back where it was, the transaction sound.
  {
    const auto before = AllEntries();
    std::pair<std::int64_t, TRow>& pick = rows[rows.size() / 3];
    TRow r = pick.second;
    r.Name = name(std::stoi(r.Name.substr(8, 3)) - 100 + 11, false);
    r.Code = *rows[0].second.Code;
    const std::uint64_t was = TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount();
    EXPECT_EQ(Table->Update(T.get(), pick.first, r), DBIERR_KEYVIOL);
    EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::OldEntryRemovedOnLeafCount(), was);
    EXPECT_EQ(AllEntries(), before);
    EXPECT_EQ(T->CheckState(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after reopening"));
}

// A fill of names that every record held empty (each key leaving the head of the name index for
// its name's place) finds the old entry of each change on the leaf of the change before, without a
// descent. The trees must hold exactly the records' keys, in order and counted, after a fill, a
// fill in a nested level rolled back and one after it (the hint left on a leaf the rollback took
// back), a change that a later unique index refuses, and reopening.
TEST_F(Indices, AFillOfEmptyNamesFindsEachOldEntryOnTheLeafOfTheChangeBefore) {
  Make([](TnxDataDictionary& d) {
    FourFields(d, 30);
    TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
    for (auto [index, field, dups] : {std::tuple{"ById", "Id", idNone}, std::tuple{"ByName", "Name", idAll},
                                      std::tuple{"ByCode", "Code", idNone}})
      dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex(index, 0, dups, "")->KeyDescriptor())->Add(field);
    // The name before the record's number, as a register's parcels are keyed.
    auto* both = dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex("ByNameGrp", 0, idAll, "")->KeyDescriptor());
    both->Add("Name");
    both->Add("Grp");
  });
  std::vector<std::pair<std::int64_t, TRow>> rows;
  std::mt19937 rng(29);
  for (std::int32_t n = 0; n < 3000; ++n) {
    TRow row{n + 1, n, n, ""};
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u);
    rows.emplace_back(ref, row);
  }
  auto name = [&] { return "katastr " + std::to_string(100 + rng() % 40); };
  // The records in the order they lie (as an UPDATE goes through them), each given a name.
  // Inside a nested level no leaf that changed since its slot was left is taken (a rollback there
  // would give a leaf bytes the slot never saw); at the outermost level some are.
  auto fill = [&](const std::string& aWhen, std::size_t aFrom, std::size_t aTo, bool aNested = false) {
    const std::uint64_t was = TnxStaticKeyBstarTreeIndexEngine::OldKeyFoundByHintCount();
    const std::uint64_t leads = TnxStaticKeyBstarTreeIndexEngine::LeadLeafInsertCount();
    const std::uint64_t live = TnxStaticKeyBstarTreeIndexEngine::LiveLeafInsertCount();
    for (std::size_t i = aFrom; i < aTo; ++i) {
      auto& [ref, row] = rows[i];
      TRow r = row;
      r.Name = name();
      ASSERT_EQ(Table->Update(T.get(), ref, r), 0u) << aWhen << " " << ref;
      row = r;
    }
    EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::OldKeyFoundByHintCount() - was, (aTo - aFrom) / 2) << aWhen;
    EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::LeadLeafInsertCount() - leads, (aTo - aFrom) / 4) << aWhen;
    if (aNested)
      EXPECT_EQ(TnxStaticKeyBstarTreeIndexEngine::LiveLeafInsertCount(), live) << aWhen;
    else
      EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::LiveLeafInsertCount(), live) << aWhen;
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, aWhen));
  };
  auto empty = [&] {
    for (auto& [ref, row] : rows) {
      TRow r = row;
      r.Name = "";
      ASSERT_EQ(Table->Update(T.get(), ref, r), 0u) << ref;
      row = r;
    }
  };
  ASSERT_NO_FATAL_FAILURE(fill("after the first fill", 0, rows.size()));
  ASSERT_NO_FATAL_FAILURE(empty());
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "emptied"));
  {
    const std::vector<std::pair<std::int64_t, TRow>> before = rows;
    T->StartNested(true);
    ASSERT_NO_FATAL_FAILURE(fill("inside the nested level", 0, rows.size(), true));
    T->Rollback();
    rows = before;
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the nested level"));
  }
  // Half of the records filled, then one whose code another record holds: its name's entry is
  // back at the head, and the fill goes on from there.
  {
    const std::size_t half = rows.size() / 2;
    ASSERT_NO_FATAL_FAILURE(fill("after half a fill", 0, half));
    const auto before = AllEntries();
    TRow r = rows[half].second;
    r.Name = name();
    r.Code = *rows[0].second.Code;
    EXPECT_EQ(Table->Update(T.get(), rows[half].first, r), DBIERR_KEYVIOL);
    EXPECT_EQ(AllEntries(), before);
    EXPECT_EQ(T->CheckState(), 0u);
    ASSERT_NO_FATAL_FAILURE(fill("after the refused code", half, rows.size()));
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after the refused code"));
  }
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(rows, "after reopening"));
}

// Names given to records at random while records of some names go in runs (their leaves merge
// and are freed, the freed blocks keeping their entries) and new records come: the entry added
// last for a name stands on a leaf that may have changed or been freed since. A freed leaf must
// never take a key, though its old entries lie on both sides of it; every tree must hold exactly
// the records' keys after every round, and after a commit and reopening.
TEST_F(Indices, KeysOfANameNeverGoToTheFreedLeafOfTheLastEntryOfTheirName) {
  Make([](TnxDataDictionary& d) {
    FourFields(d, 30);
    TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
    dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex("ById", 0, idNone, "")->KeyDescriptor())->Add("Id");
    auto* both = dynamic_cast<TnxCompKeyDescriptor*>(ix.AddIndex("ByNameGrp", 0, idAll, "")->KeyDescriptor());
    both->Add("Name");
    both->Add("Grp");
  });
  std::mt19937 rng(7);
  std::map<std::int64_t, TRow> rows;
  std::int32_t nextId = 1;
  auto name = [&](std::uint32_t aN) { return "jmeno " + std::to_string(100 + aN % 12); };
  auto add = [&](std::int32_t aCount) {
    for (std::int32_t n = 0; n < aCount; ++n) {
      TRow row{nextId, static_cast<std::int32_t>(rng() % 100000), nextId, name(rng())};
      ++nextId;
      std::int64_t ref = 0;
      ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u);
      rows.emplace(ref, row);
    }
  };
  auto hold = [&](const std::string& aWhen) {
    std::vector<std::pair<std::int64_t, TRow>> all(rows.begin(), rows.end());
    ASSERT_NO_FATAL_FAILURE(ExpectTreesHold(all, aWhen));
  };
  ASSERT_NO_FATAL_FAILURE(add(4000));
  const std::uint64_t leads = TnxStaticKeyBstarTreeIndexEngine::LeadLeafInsertCount();
  for (int round = 0; round < 12; ++round) {
    const std::string when = "round " + std::to_string(round);
    // A run of a name's records in the order of their groups goes: its leaves empty and merge.
    const std::string gone = name(rng());
    const std::int32_t from = static_cast<std::int32_t>(rng() % 60000), to = from + 40000;
    for (auto it = rows.begin(); it != rows.end();) {
      if (it->second.Name == gone && *it->second.Grp >= from && *it->second.Grp < to) {
        ASSERT_EQ(Table->Delete(T.get(), it->first), 0u) << when;
        it = rows.erase(it);
      } else {
        ++it;
      }
    }
    // Then records given that name (and others) with groups inside the run that went.
    std::vector<std::int64_t> refs;
    for (const auto& r : rows) refs.push_back(r.first);
    for (int n = 0; n < 600; ++n) {
      const std::int64_t ref = refs[rng() % refs.size()];
      TRow r = rows[ref];
      r.Name = n % 2 ? gone : name(rng());
      r.Grp = from + static_cast<std::int32_t>(rng() % 40000);
      ASSERT_EQ(Table->Update(T.get(), ref, r), 0u) << when;
      rows[ref] = r;
    }
    ASSERT_NO_FATAL_FAILURE(add(300));
    ASSERT_NO_FATAL_FAILURE(hold(when));
  }
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::LeadLeafInsertCount() - leads, 600u);
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(hold("after reopening"));
}

// An update leaves the entries of the indices whose key fields it did not touch as they are,
// without building their keys; every other index still moves. The records are changed byte by
// byte where rows cannot: under a null code (its indices keep their entry) and behind the end of
// a name (its index rewrites the same key). After each change every tree holds exactly the keys
// of the records, in order.
TEST_F(Indices, AnUpdateKeepsTheEntriesOfIndicesWhoseKeyFieldsItLeftAlone) {
  Make();
  std::vector<std::pair<std::int64_t, TRow>> rows;
  for (std::int32_t n = 0; n < 300; ++n) {
    TRow row{n + 1, n % 17, n % 3 == 0 ? std::optional<std::int32_t>{} : std::optional<std::int32_t>{n}, "lipa " + std::to_string(n)};
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row, ref), 0u);
    rows.emplace_back(ref, row);
  }
  auto check = [&](const std::string& aWhen) { ExpectTreesHold(rows, aWhen, false); };
  TnxFieldsDescriptor& fd = *Table->Dict.FieldsDescriptor();
  // Changes the stored record by hand, its keys with it, as a cursor's update does.
  auto change = [&](std::pair<std::int64_t, TRow>& aRow, const std::vector<std::uint8_t>& aNew) {
    std::vector<std::uint8_t> old(Table->RecLen);
    Table->Records->ReadRecord(T.get(), aRow.first, old.data());
    ASSERT_EQ(Table->Indices->UpdateKeys(T.get(), old.data(), aNew.data(), aRow.first, aRow.first, nullptr), 0u);
    Table->Records->UpdateRecord(T.get(), aRow.first, aNew.data(), nullptr);
  };
  struct TCase {
    const char* What;
    std::function<void(TRow&)> Row;  // the change as the row sees it
    std::function<void(std::vector<std::uint8_t>&)> Bytes;  // and what is done to the bytes then
  };
  const std::int32_t codeAt = fd.FieldDescriptor(2)->Offset(), nameAt = fd.FieldDescriptor(3)->Offset();
  const TCase cases[] = {
      {"nothing", [](TRow&) {}, nullptr},
      {"the group only", [](TRow& r) { r.Grp = *r.Grp + 100; }, nullptr},
      {"the group made null", [](TRow& r) { r.Grp.reset(); }, nullptr},
      {"a null code given a value", [](TRow& r) { if (!r.Code) r.Code = 5000 + r.Id; }, nullptr},
      {"a code made null", [](TRow& r) { r.Code.reset(); }, nullptr},
      {"bytes under a null code", [](TRow& r) { r.Code.reset(); },
       [&](std::vector<std::uint8_t>& b) { b[static_cast<std::size_t>(codeAt)] ^= 0x33; }},
      {"bytes behind the name's end", [](TRow&) {},
       [&](std::vector<std::uint8_t>& b) { b[static_cast<std::size_t>(nameAt + 30)] = 'x'; }},
      {"the name and the identifier", [](TRow& r) { r.Name = "dub " + std::to_string(r.Id); r.Id += 1000; }, nullptr},
  };
  for (const TCase& c : cases) {
    for (std::size_t k = 0; k < rows.size(); k += 7) {
      TRow r = rows[k].second;
      c.Row(r);
      std::vector<std::uint8_t> rec = Table->Record(r);
      if (c.Bytes) c.Bytes(rec);
      ASSERT_NO_FATAL_FAILURE(change(rows[k], rec)) << c.What << ", row " << k;
      rows[k].second = r;
    }
    ASSERT_NO_FATAL_FAILURE(check(c.What));
  }
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  ASSERT_NO_FATAL_FAILURE(check("after reopening"));
}

TEST_F(Indices, AnUpdateOfOnlyTheReferenceNumberMovesEveryKey) {
  Make();
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 5, 11, "lipa"}, a), 0u);
  std::vector<std::uint8_t> rec = Table->Record(TRow{1, 5, 11, "lipa"});
  Table->Records->AddRecord(T.get(), b, Table->Record(TRow{0, {}, {}, ""}).data());
  ASSERT_EQ(Table->Indices->UpdateKeys(T.get(), rec.data(), rec.data(), a, b, nullptr), 0u);
  for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i) {
    std::vector<test::TBTreeEntry> e = Entries(i);
    ASSERT_EQ(e.size(), 1u) << i;
    EXPECT_EQ(e[0].RefNr, b) << i;
  }
}

TEST_F(Indices, AFailedDeleteLeavesTheTransactionOnlyToBeRolledBack) {
  Make();
  std::int64_t a = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 5, 11, "lipa"}, a), 0u);
  std::vector<std::uint8_t> rec = Table->Record(TRow{1, 5, 11, "lipa"});
  // ByGrp loses the key behind the indices engine's back.
  TnxBaseKeyEngine* k = Table->Indices->Index(test::kiByGrp)->KeyEngine();
  std::vector<std::uint8_t> key(k->KeyLength());
  ASSERT_EQ(k->BuildKey(rec.data(), key.data(), false, a), 0u);
  ASSERT_TRUE(Table->Indices->Index(test::kiByGrp)->DeleteKey(T.get(), key.data(), nullptr, a));
  EXPECT_EQ(Table->Indices->DeleteKeys(T.get(), rec.data(), a, nullptr), DBIERR_KEYVIOL);
  EXPECT_NE(LastMessageIndexIndices().find("Operation: Delete"), std::string::npos);
  EXPECT_EQ(T->CheckState(), DBIERR_NX_TRANSCORRUPTED);
  T->Rollback();
}

// In a run of changes the record engine keeps the data block it changed last and reads and
// changes the next record of that block through it. Deletes, updates, inserts and reads in random
// order, and nested levels committed or rolled back in between (a nested level has its own copy
// of a block), must leave exactly what changes one by one leave, also after reopening.
TEST_F(Indices, ARunOfRecordChangesKeepsItsDataBlockOnlyWhileItIsTheTransactionsCopy) {
  Make();
  std::map<std::int64_t, TRow> model;
  std::int32_t nextId = 1;
  auto row = [&](std::int32_t aId, std::int32_t aGrp) {
    return TRow{aId, aGrp, {}, "strom " + std::to_string(aId * 7 + aGrp)};
  };
  for (std::int32_t i = 0; i < 800; ++i) {
    std::int64_t ref = 0;
    TRow r = row(nextId++, i % 13);
    ASSERT_EQ(Table->Insert(T.get(), r, ref), 0u);
    model[ref] = r;
  }
  T->Commit();
  T = Db->Begin(false);
  std::set<std::int64_t> gone;
  auto readBack = [&](const char* aWhen) {
    std::vector<std::uint8_t> rec(Table->RecLen);
    for (const auto& [ref, r] : model) {
      Table->Records->ReadRecord(T.get(), ref, rec.data());
      ASSERT_EQ(rec, Table->Record(r)) << aWhen << ", ref " << ref;
    }
    for (std::int64_t ref : gone) {
      if (model.count(ref)) continue;
      bool refused = false;
      try {
        Table->Records->ReadRecord(T.get(), ref, rec.data());
      } catch (const EnxBaseException& e) {
        refused = e.ErrorCode() == DBIERR_RECDELETED;
      }
      ASSERT_TRUE(refused) << aWhen << ", ref " << ref;
    }
    std::uint32_t n = 0;
    Table->Records->GetRecordCount(T.get(), n);
    ASSERT_EQ(n, model.size()) << aWhen;
  };
  std::mt19937 rng(31);
  // Mostly the record beside the last one, as a statement walking the table changes them.
  auto pick = [&](std::int64_t aNear) {
    auto it = model.lower_bound(aNear);
    if (it == model.end() || rng() % 8 == 0) {
      it = model.begin();
      std::advance(it, rng() % model.size());
    }
    return it->first;
  };
  {
    TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
    std::int64_t at = model.begin()->first;
    for (std::int32_t step = 0; step < 1200; ++step) {
      const std::uint32_t what = rng() % 20;
      if (what == 0) {
        // A nested level changes records of the block kept at the level below, then ends.
        const std::map<std::int64_t, TRow> before = model;
        const std::set<std::int64_t> goneBefore = gone;
        T->StartNested(true);
        for (std::int32_t k = 0; k < 6; ++k) {
          std::int64_t ref = pick(at);
          if (k % 2 == 0) {
            ASSERT_EQ(Table->Delete(T.get(), ref), 0u);
            model.erase(ref);
            gone.insert(ref);
          } else {
            TRow r = row(model[ref].Id, static_cast<std::int32_t>(rng() % 13));
            ASSERT_EQ(Table->Update(T.get(), ref, r), 0u);
            model[ref] = r;
          }
          at = ref;
        }
        readBack("inside the nested level");
        if (rng() % 2 == 0) {
          T->Rollback();
          model = before;
          gone = goneBefore;
        } else {
          T->Commit();
        }
        readBack("after the nested level");
        continue;
      }
      std::int64_t ref = pick(at);
      if (what < 9) {
        ASSERT_EQ(Table->Delete(T.get(), ref), 0u) << step;
        model.erase(ref);
        gone.insert(ref);
      } else if (what < 16) {
        TRow r = row(model[ref].Id, static_cast<std::int32_t>(rng() % 13));
        ASSERT_EQ(Table->Update(T.get(), ref, r), 0u) << step;
        model[ref] = r;
      } else if (what < 18) {
        // An insert takes a slot a delete freed, in the block kept or elsewhere.
        std::int64_t added = 0;
        TRow r = row(nextId++, 3);
        ASSERT_EQ(Table->Insert(T.get(), r, added), 0u) << step;
        model[added] = r;
        gone.erase(added);
      } else {
        std::vector<std::uint8_t> rec(Table->RecLen);
        Table->Records->ReadRecord(T.get(), ref, rec.data());
        ASSERT_EQ(rec, Table->Record(model[ref])) << step;
      }
      at = ref;
      if (step % 150 == 0) readBack("in the run");
      if (model.size() < 50) break;
    }
    readBack("at the end of the run");
  }
  ASSERT_NO_FATAL_FAILURE(CommitAndCheckFile());
  readBack("after reopening");
  std::vector<std::pair<std::int64_t, TRow>> rows(model.begin(), model.end());
  for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i) EXPECT_EQ(Entries(i), Table->Expected(i, rows)) << i;
}

// A run keeps the data block and the leaf of each index it changed last as the transaction's
// copies, and changes records and keys there; blocks it makes for new records are kept too. Those
// changes belong to the run's transaction like any other: rolled back, the table and its indices
// are as they were; committed, they hold exactly the run's result, also after reopening.
TEST_F(Indices, WhatARunChangesInItsKeptBlocksStaysInItsTransaction) {
  Make();
  auto row = [](std::int32_t aId) {
    return TRow{aId, aId % 17, aId % 5 == 0 ? std::optional<std::int32_t>() : std::optional<std::int32_t>(aId),
                "strom " + std::to_string(aId)};
  };
  std::map<std::int64_t, TRow> committed;
  for (std::int32_t i = 1; i <= 400; ++i) {
    std::int64_t ref = 0;
    ASSERT_EQ(Table->Insert(T.get(), row(i), ref), 0u);
    committed[ref] = row(i);
  }
  T->Commit();
  auto expectTable = [&](const std::map<std::int64_t, TRow>& aModel, const char* aWhen) {
    std::vector<std::uint8_t> rec(Table->RecLen);
    for (const auto& [ref, r] : aModel) {
      Table->Records->ReadRecord(T.get(), ref, rec.data());
      ASSERT_EQ(rec, Table->Record(r)) << aWhen << ", ref " << ref;
    }
    std::uint32_t n = 0;
    Table->Records->GetRecordCount(T.get(), n);
    ASSERT_EQ(n, aModel.size()) << aWhen;
    std::vector<std::pair<std::int64_t, TRow>> rows(aModel.begin(), aModel.end());
    for (std::int32_t i = 0; i < Table->Indices->IndexCount(); ++i)
      ASSERT_EQ(Entries(i), Table->Expected(i, rows)) << aWhen << ", index " << i;
  };
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    T = Db->Begin(false);
    std::map<std::int64_t, TRow> model = committed;
    std::int32_t nextId = 1000 * (commit ? 2 : 1);
    {
      TnxSharedIndexHeaders run(Table->Indices.get(), T.get());
      // Every other record in order goes, a changed one after each fifth, and new records (more
      // than fill a block) come after the old ones and into the slots freed.
      std::vector<std::int64_t> refs;
      for (const auto& [ref, r] : committed) refs.push_back(ref);
      for (std::size_t i = 0; i < refs.size(); ++i) {
        if (i % 2 == 0) {
          ASSERT_EQ(Table->Delete(T.get(), refs[i]), 0u) << i;
          model.erase(refs[i]);
        } else if (i % 5 == 0) {
          TRow r = row(nextId++);
          ASSERT_EQ(Table->Update(T.get(), refs[i], r), 0u) << i;
          model[refs[i]] = r;
        }
      }
      for (std::int32_t i = 0; i < 600; ++i) {
        std::int64_t ref = 0;
        TRow r = row(nextId++);
        ASSERT_EQ(Table->Insert(T.get(), r, ref), 0u) << i;
        ASSERT_EQ(model.count(ref), 0u) << "a live record's slot was given again";
        model[ref] = r;
      }
      expectTable(model, "in the run");
    }
    expectTable(model, "after the run");
    if (!commit) {
      T->Rollback();
      T = Db->Begin(false);
      expectTable(committed, "after the rollback");
      T->Commit();
      continue;
    }
    T->Commit();
    T.reset();
    Table->Close();
    Table->Open();
    T = Db->Begin(false);
    expectTable(model, "after reopening");
  }
}

TEST_F(Indices, RemovingAnIndexRenumbersTheLaterOnesAndShiftsTheHeader) {
  Make([](TnxDataDictionary& d) {
    FourFields(d, 30);
    dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ById", 0, idNone, "")->KeyDescriptor())
        ->Add("Id");
    dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByName", 0, idAll, "")->KeyDescriptor())
        ->Add("Name");
  });
  for (std::int32_t i = 0; i < 300; ++i) {
    std::int64_t r = 0;
    ASSERT_EQ(Table->Insert(T.get(), TRow{i, {}, {}, "n" + std::to_string(i % 7)}, r), 0u);
  }
  std::vector<std::uint8_t> h = HeaderBlock();
  std::uint16_t len2 = nxGetWord(h.data() + nxihKeyLen + 4);
  std::uint32_t count2 = nxGetCardinal(h.data() + nxihKeyCount + 8), root2 = nxGetCardinal(h.data() + nxihRoot + 8);
  std::uint32_t pages2 = nxGetCardinal(h.data() + nxihPageCount + 8);
  std::vector<test::TBTreeEntry> names = Entries(2);
  TnxBaseIndexEngine* byName = Table->Indices->Index(2);
  // A path taken before: its bookmark carries the index number.
  auto p = byName->CreateIndexPath();
  p->SetToBof();
  ASSERT_TRUE(byName->NextKey(T.get(), p.get(), nullptr));
  // The descriptor must drop the index first.
  EXPECT_THROW(Table->Indices->RemoveIndex(T.get(), 1), EnxBaseIndicesEngineException);
  Table->Dict.IndicesDescriptor()->RemoveIndex(1);
  Table->Indices->RemoveIndex(T.get(), 1);
  ASSERT_EQ(Table->Indices->IndexCount(), 2);
  EXPECT_EQ(Table->Indices->Index(1), byName);
  EXPECT_EQ(byName->IndexNumber(), 1);
  EXPECT_EQ(byName->BookmarkHandler()->IndexID(), 1);
  h = HeaderBlock();
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 2), len2);
  EXPECT_EQ(nxGetCardinal(h.data() + nxihKeyCount + 4), count2);
  EXPECT_EQ(nxGetCardinal(h.data() + nxihRoot + 4), root2);
  EXPECT_EQ(nxGetCardinal(h.data() + nxihPageCount + 4), pages2);
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 4), 0u);
  EXPECT_EQ(nxGetCardinal(h.data() + nxihRoot + 4 * 255), nxNoBlock);
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 2 * 255), 0u);
  // Index 1 still reads its tree; the nodes carry their index number in one byte, and the
  // renumbered tree is found through the shifted header entry.
  EXPECT_EQ(Table->Walk(T.get(), 1).size(), names.size());
  // Adding an index: the descriptor first, then the engine; its keys come from a bulk build.
  EXPECT_THROW(Table->Indices->AddIndex(T.get(), 2), EnxBaseIndicesEngineException);
  dynamic_cast<TnxCompKeyDescriptor*>(
      Table->Dict.IndicesDescriptor()->AddIndex("ById2", 0, idNone, "")->KeyDescriptor())
      ->Add("Id");
  Table->Indices->AddIndex(T.get(), 2);
  ASSERT_EQ(Table->Indices->IndexCount(), 3);
  h = HeaderBlock();
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 4), Table->Indices->Index(2)->KeyEngine()->KeyLength());
  EXPECT_EQ(nxGetCardinal(h.data() + nxihRoot + 8), nxNoBlock);
}

TEST_F(Indices, OpeningChecksTheHeaderAgainstTheDictionary) {
  Make();
  std::int64_t r = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 2, 3, "x"}, r), 0u);
  T->Commit();
  T.reset();
  Table->Close();
  Table->Open();
  T = Db->Begin(false);
  EXPECT_EQ(Table->Walk(T.get(), test::kiByName).size(), 1u);
  T->Commit();
  T.reset();
  Table->Close();
  // The same file through a dictionary whose name key is longer.
  TIndexTable other(*Db, "i.nx1", 50);
  try {
    other.Open();
    ADD_FAILURE() << "a different key length was accepted";
  } catch (const EnxSimpleIndicesEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_HEADERCORRUPT);
  }
}

TEST_F(Indices, UnknownEngineNamesAreRefused) {
  struct Case {
    bool OnIndex;
    const char* Text;
  };
  for (const Case& c :
       {Case{false, "Unknown indices engine: \"Nope\""}, Case{true, "Unknown index engine: \"Nope\""}}) {
    TnxDataDictionary d;
    test::DefaultIndexLayout(d, 10);
    if (c.OnIndex)
      d.IndicesDescriptor()->IndexDescriptor(2)->SetIndexEngine("Nope");
    else
      d.IndicesDescriptor()->SetIndicesEngine("Nope");
    for (int way = 0; way < 2; ++way) {
      try {
        if (way == 0) TnxBaseSubEngine::CheckValidAll(&d);
        if (way == 1) TnxBaseIndicesEngine::CheckValidBaseFromDescriptor(d.IndicesDescriptor());
        ADD_FAILURE() << c.Text;
      } catch (const EnxBaseSubEngineException& e) {
        EXPECT_EQ(e.ErrorCode(), DBIERR_NX_SUBENGINENOTSUPPORTED);
        EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << e.what();
      }
    }
  }
  // The kind joins the list that checks whole dictionaries.
  bool found = false;
  for (const TnxSubEngineKind* k : nxSubEngineKinds()) found |= std::string(k->Word) == "indices";
  EXPECT_TRUE(found);
  EXPECT_EQ(TnxBaseIndicesEngine::CreateEngine(static_cast<TnxBaseIndicesDescriptor*>(nullptr), {}, false, nullptr),
            nullptr);
}

TEST_F(Indices, BulkBuildersRefuseAnIndexThatHoldsKeys) {
  Make();
  std::int64_t r = 0;
  ASSERT_EQ(Table->Insert(T.get(), TRow{1, 2, 3, "x"}, r), 0u);
  try {
    Table->Indices->Index(test::kiById)->CreateBulkBuilder(T.get());
    ADD_FAILURE() << "a bulk builder over a full index";
  } catch (const EnxBaseIndexBulkBuilder& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_INDEXNOTEMPTY);
  }
  EXPECT_THROW(Table->Indices->CreateBulkBuilder(T.get()), EnxBaseIndexBulkBuilder);
}

TEST_F(Indices, ASectionThatMayBeTakenOverKeepsItsHeaderBlock) {
  Make();
  auto* e = static_cast<TnxSimpleIndicesEngine*>(Table->Indices.get());
  auto blockOf = [&]() {
    auto fh = Table->Table->Main->HeaderAccess(T.get(), false);
    return nxGetCardinal(fh->Header() + e->HeaderSection(0));
  };
  TnxBlockNumber before = blockOf();
  // A second engine made over the same file with leave to take the section over uses the
  // header block the section names instead of losing it.
  auto again = TnxBaseIndicesEngine::CreateEngine(&Table->Dict, Table->Files(), true, T.get(), Table->Records.get());
  EXPECT_EQ(blockOf(), before);
  std::vector<std::uint8_t> h = HeaderBlock();
  EXPECT_EQ(nxGetWord(h.data() + nxihKeyLen + 2 * test::kiByName),
            Table->Indices->Index(test::kiByName)->KeyEngine()->KeyLength());
  // Without leave, the section's name is refused by the file header.
  try {
    TnxBaseIndicesEngine::CreateEngine(&Table->Dict, Table->Files(), false, T.get(), Table->Records.get());
    ADD_FAILURE() << "an existing section was made again";
  } catch (const EnxFileHeaderAccessException& x) {
    EXPECT_EQ(x.ErrorCode(), DBIERR_NAMENOTUNIQUE);
  }
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The block census of a table file counts each block once, by what it is, on a plain and on an
// enciphered file alike: its kinds add up to the header's count and agree with the
// structural check's own walk, and the entries it counts are the records and keys the engines hold.
TEST(BlockCensus, CountsEveryBlockOnceByKindPlainAndEnciphered) {
  nxSetThreadTimeout(0, true);
  for (const char* cipher : {"", "Qeld"}) {
    SCOPED_TRACE(cipher);
    TTempFolder folder;
    auto db = std::make_unique<TTestDatabase>(folder.Path);
    test::TTableOptions options;
    options.EncryptionEngine = cipher;
    if (*cipher) options.Passwords = {"heslo"};
    TIndexTable table(*db, "c.nx1", 40, {}, options);
    table.Create();
    auto t = db->Begin(false);
    std::vector<std::int64_t> refs;
    for (std::int32_t i = 0; i < 3000; ++i) {
      std::int64_t ref = 0;
      ASSERT_EQ(table.Insert(t.get(), TRow{i + 1, i % 7, i, "strom " + std::to_string(i % 13)}, ref), 0u);
      refs.push_back(ref);
    }
    // Every second record of the first half goes again: blocks half used, keys removed.
    for (std::size_t i = 0; i < 1500; i += 2) ASSERT_EQ(table.Delete(t.get(), refs[i]), 0u);
    std::map<std::int32_t, std::size_t> keys;
    for (std::int32_t i = 0; i < table.Indices->IndexCount(); ++i) {
      const test::TBTreeCheckResult r = test::CheckBTreeStructure(table.Tree(i), t.get());
      ASSERT_TRUE(r.Ok()) << r.Text();
      keys[i] = r.Entries.size();
    }
    t->Commit();
    t.reset();
    const std::vector<std::uint16_t> separators = test::NodeKeyLengths(table);
    table.Close();
    const test::TStructureReport structure =
        test::CheckTableStructure(table.Path(), options.Passwords, test::IndexOwners(separators));
    ASSERT_TRUE(structure.Ok()) << structure.Text();

    const test::TBlockCensus c = test::CensusTableFile(table.Path(), options.Passwords);
    ASSERT_TRUE(c.Problems.empty()) << c.Text();
    EXPECT_EQ(c.UsedBlocks, structure.UsedBlocks);
    EXPECT_GE(c.FileBytes, std::int64_t(c.UsedBlocks) * c.BlockSize) << c.Text();
    if (*cipher) {
      EXPECT_LT(c.UsableSize, c.BlockSize);
    }
    std::uint32_t sum = 0;
    for (const auto& [kind, k] : c.Kinds) sum += k.Blocks;
    EXPECT_EQ(sum, c.UsedBlocks) << c.Text();
    for (const auto& [kind, k] : c.Kinds) EXPECT_NE(kind.rfind("other", 0), 0u) << c.Text();
    auto count = [&](const std::string& aKind) { return c.Kinds.count(aKind) ? c.Kinds.at(aKind).Blocks : 0u; };
    EXPECT_EQ(count("free"), structure.FreeBlocks) << c.Text();
    EXPECT_EQ(count("stream"), structure.StreamBlocks) << c.Text();
    ASSERT_EQ(c.Kinds.count("data"), 1u) << c.Text();
    EXPECT_EQ(c.Kinds.at("data").Entries, 3000u - 750u);
    for (const auto& [index, n] : keys) {
      const std::string leaf = "index " + std::to_string(index) + " leaf";
      ASSERT_EQ(c.Kinds.count(leaf), 1u) << leaf << "\n" << c.Text();
      EXPECT_EQ(c.Kinds.at(leaf).Entries, n) << leaf;
    }
    // The indices share one header block.
    EXPECT_EQ(count("index 0 header"), 1u) << c.Text();
    EXPECT_EQ(count("header"), 1u) << c.Text();
  }
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// Records whose keys come in groups of equal values, each new one after its group's last entry
// (a register filled record by record: the trees of each kind or street in the order they came),
// fill the leaves of the index: a full leaf shares with a neighbour that has room, so the leaves
// the groups' insertion points have left behind are not left half empty. The tree stays sound
// (every leaf but the last at least half full) and holds what the same records give by any
// other order of insertion.
TEST(IndexFill, GroupedInsertionsFillTheLeavesTheyLeaveBehind) {
  nxSetThreadTimeout(0, true);
  TTempFolder folder;
  TTestDatabase db(folder.Path);
  struct TCase {
    const char* Name;
    std::function<TRow(std::int32_t)> Row;
    std::int32_t Index;
    double MinFill;  // of the leaves, on average (a split in halves left 0.64 and 0.55)
  } cases[] = {
      // 100 groups of 60 in turn; the names of 13 groups, each 20 bytes wide.
      {"groups", [](std::int32_t i) { return TRow{i + 1, i % 100, i, "x"}; }, test::kiByGrp, 0.75},
      {"names", [](std::int32_t i) { return TRow{i + 1, 0, i, "strom " + std::to_string(i % 13)}; }, test::kiByName, 0.8},
      // Ascending keys append at the right edge: full leaves, as before.
      {"ascending", [](std::int32_t i) { return TRow{i + 1, i, i, "x"}; }, test::kiById, 0.95},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<test::TBTreeEntry> entries[2];
    for (int order = 0; order < 2; ++order) {
      TIndexTable table(db, std::string(c.Name) + std::to_string(order) + ".nx1");
      table.Create();
      auto t = db.Begin(false);
      // The same 6 000 records, in their order and then from the last to the first.
      for (std::int32_t n = 0; n < 6000; ++n) {
        std::int64_t ref = 0;
        ASSERT_EQ(table.Insert(t.get(), c.Row(order == 0 ? n : 5999 - n), ref), 0u);
      }
      test::TBTreeCheckOptions o;
      o.StrictFill = true;
      const test::TBTreeCheckResult r = test::CheckBTreeStructure(table.Tree(c.Index), t.get(), o);
      ASSERT_TRUE(r.Ok()) << r.Text();
      ASSERT_EQ(r.Entries.size(), 6000u);
      if (order == 0) {
        const double fill = double(r.Entries.size()) / (double(r.Leaves) * table.Tree(c.Index).MaxLeafNodeKeyCount());
        EXPECT_GE(fill, c.MinFill) << r.Leaves << " leaves";
      }
      // Reference numbers differ between the orders: the keys alone are compared.
      for (const test::TBTreeEntry& e : r.Entries) entries[order].push_back({e.Key, 0});
      std::sort(entries[order].begin(), entries[order].end(),
                [](const test::TBTreeEntry& a, const test::TBTreeEntry& b) { return a.Key < b.Key; });
      t->Commit();
      t.reset();
      const test::TStructureReport s = test::CloseAndCheckStructure(table);
      EXPECT_TRUE(s.Ok()) << s.Text();
    }
    EXPECT_EQ(entries[0], entries[1]);
  }
}

}  // namespace
}  // namespace korvi
