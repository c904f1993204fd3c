// The indices kept in step with the records through random inserts, updates, deletes, commits and
// rollbacks, against a model in plain containers: unique indices refuse what the model says is a
// duplicate, every index holds exactly the keys of the live records in order, every tree passes
// the structural check, and the file accounts for every block.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "engine/storage/tests/IndexKit.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;

// The model: the live rows by reference number.
using TModel = std::map<std::int64_t, TRow>;

// What the unique indices say about a row: the first index (in index order) that refuses it, or
// -1. ById refuses an Id in use; ByCode and ByCodeSet refuse a non-null code in use.
std::int32_t ExpectedViolation(const TModel& aModel, const TRow& aRow, std::int64_t aSelf) {
  for (const auto& [ref, r] : aModel)
    if (ref != aSelf && r.Id == aRow.Id) return test::kiById;
  if (aRow.Code)
    for (const auto& [ref, r] : aModel)
      if (ref != aSelf && r.Code == aRow.Code) return test::kiByCode;
  return -1;
}

std::string LastMessageIndexRandom() {
  TnxErrorCode c;
  std::string m;
  EnxBaseException::GetLastConvertedException(c, m);
  return m;
}

class IndexRandom : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override { nxSetThreadTimeout(0, true); }

  // Every index against the model, and every tree against the structural check.
  void Verify(TIndexTable& aTable, TnxBaseTransaction* aTrans, const TModel& aModel, const std::string& aWhere) {
    std::vector<std::pair<std::int64_t, TRow>> rows(aModel.begin(), aModel.end());
    for (std::int32_t i = 0; i < aTable.Indices->IndexCount(); ++i) {
      std::vector<test::TBTreeEntry> want = aTable.Expected(i, rows);
      test::TBTreeCheckOptions o;
      o.StrictFill = true;
      o.RefExists = [&](std::int64_t r) { return aModel.count(r) != 0; };
      test::TBTreeCheckResult res = test::CheckBTreeStructure(aTable.Tree(i), aTrans, o);
      ASSERT_TRUE(res.Ok()) << aWhere << " index " << i << ":\n" << res.Text();
      ASSERT_EQ(res.Entries, want) << aWhere << " index " << i;
      ASSERT_EQ(aTable.Walk(aTrans, i), want) << aWhere << " index " << i << " (forward walk)";
      std::uint32_t n = 0;
      aTable.Indices->Index(i)->GetKeyCount(aTrans, n);
      ASSERT_EQ(n, want.size()) << aWhere;
    }
  }
};

TEST_P(IndexRandom, IndicesFollowRecordsThroughCommitsAndRollbacks) {
  std::mt19937 rng(GetParam());
  TTempFolder folder;
  TTestDatabase db(folder.Path);
  // Long names make small nodes: trees grow several levels with few thousand records.
  TIndexTable table(db, "r.nx1", 180);
  table.Create();
  TModel model;
  auto pick = [&](int n) { return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n)); };
  auto randomRow = [&]() {
    TRow r;
    r.Id = pick(4000);
    if (pick(5) != 0) r.Grp = pick(30);
    if (pick(3) == 0) r.Code = pick(3000);
    static const char* names[] = {"lipa", "javor", "dub", "buk", "jasan", "bříza", "habr", "olše"};
    if (pick(6) != 0) r.Name = std::string(names[pick(8)]) + std::to_string(pick(40));
    return r;
  };
  std::uint64_t violations = 0, rollbacks = 0;
  const int transactions = 120;
  for (int tn = 0; tn < transactions; ++tn) {
    TModel before = model;
    auto t = db.Begin(false);
    int ops = 1 + pick(60);
    for (int op = 0; op < ops; ++op) {
      int kind = pick(10);
      if (kind < 5 || model.empty()) {
        TRow r = randomRow();
        std::int32_t expect = ExpectedViolation(model, r, 0);
        std::int64_t ref = 0;
        TnxErrorCode c = table.Insert(t.get(), r, ref);
        if (expect >= 0) {
          ASSERT_EQ(c, DBIERR_KEYVIOL) << "insert of a duplicate";
          std::string m = LastMessageIndexRandom();
          EXPECT_NE(m.find("Operation: Insert"), std::string::npos) << m;
          EXPECT_NE(m.find("Index: \"" + table.Indices->Index(expect)->IndexName() + "\""), std::string::npos) << m;
          ++violations;
        } else {
          ASSERT_EQ(c, 0u) << LastMessageIndexRandom();
          model[ref] = r;
        }
      } else {
        auto it = model.begin();
        std::advance(it, pick(static_cast<int>(model.size())));
        std::int64_t ref = it->first;
        if (kind < 8) {
          TRow r = kind == 5 ? randomRow() : it->second;
          if (kind == 6) r.Grp = pick(4) ? std::optional<std::int32_t>(pick(30)) : std::nullopt;
          if (kind == 7) r.Code = pick(2) ? std::optional<std::int32_t>(pick(3000)) : std::nullopt;
          std::int32_t expect = ExpectedViolation(model, r, ref);
          TnxErrorCode c = table.Update(t.get(), ref, r);
          if (expect >= 0) {
            ASSERT_EQ(c, DBIERR_KEYVIOL);
            EXPECT_NE(LastMessageIndexRandom().find("Operation: Modify/Insert"), std::string::npos) << LastMessageIndexRandom();
            ++violations;
          } else {
            ASSERT_EQ(c, 0u) << LastMessageIndexRandom();
            it->second = r;
          }
        } else {
          ASSERT_EQ(table.Delete(t.get(), ref), 0u) << LastMessageIndexRandom();
          model.erase(it);
        }
      }
      if (op % 17 == 0) {
        ASSERT_NO_FATAL_FAILURE(Verify(table, t.get(), model, "inside transaction " + std::to_string(tn)));
      }
    }
    ASSERT_EQ(t->CheckState(), 0u) << "no step may leave the transaction corrupted";
    if (pick(4) == 0) {
      t->Rollback();
      model = before;
      ++rollbacks;
    } else {
      t->Commit();
    }
    auto r = db.Begin(false);
    ASSERT_NO_FATAL_FAILURE(Verify(table, r.get(), model, "after transaction " + std::to_string(tn)));
    r->Commit();
  }
  EXPECT_GT(violations, 0u);
  EXPECT_GT(rollbacks, 0u);
  std::uint32_t levels = 0;
  {
    auto t = db.Begin(false);
    levels = test::CheckBTreeStructure(table.Tree(test::kiByName), t.get()).Levels;
    t->Commit();
  }
  EXPECT_GE(levels, 3u) << "the test is meant to reach internal splits and merges";
  // The same contents after reopening, and a file whose every block is accounted for.
  std::vector<std::uint16_t> nodeKeys = test::NodeKeyLengths(table);
  table.Close();
  test::TStructureReport rep = test::CheckTableStructure(table.Path(), {}, test::IndexOwners(nodeKeys));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  table.Open();
  auto t = db.Begin(false);
  ASSERT_NO_FATAL_FAILURE(Verify(table, t.get(), model, "after reopening"));
  // Deleting everything leaves empty trees with no node left.
  for (const auto& [ref, row] : model) ASSERT_EQ(table.Delete(t.get(), ref), 0u);
  model.clear();
  ASSERT_NO_FATAL_FAILURE(Verify(table, t.get(), model, "after deleting all"));
  for (std::int32_t i = 0; i < table.Indices->IndexCount(); ++i) {
    auto ha = table.Indices->Index(i)->CreateHeaderAccess(t.get(), false, false);
    EXPECT_EQ(ha->IndexRoot(), nxNoBlock);
    EXPECT_EQ(ha->IndexPageCount(), 0u);
  }
  t->Commit();
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexRandom, ::testing::Values(1u, 20261213u, 777u));

}  // namespace
}  // namespace korvi
