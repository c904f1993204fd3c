// The record and index engines against SQLite: the same random sequence of inserts, updates,
// deletes, point reads, range reads, counts, nested levels, commits and rollbacks runs through a
// table of ours (static records, six B*-tree indices) and through an SQLite table with the same
// unique constraints. Every read, count and key violation must agree, and every tree passes the
// structural check after every operation that changes it.
//
// SQLite is only a yardstick here; the product never links it.

#include <gtest/gtest.h>

#ifdef KORVI_TEST_SQLITE

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;

// (grp, id, code, name) in a form both sides give.
using TFlat = std::tuple<std::optional<std::int32_t>, std::int32_t, std::optional<std::int32_t>, std::string>;

TFlat Flat(const TRow& aRow) { return {aRow.Grp, aRow.Id, aRow.Code, aRow.Name}; }

// The SQLite side: one table, the unique constraints of ById, ByCode and ByCodeSet (several NULL
// codes allowed, as in ours), savepoints for the nested levels.
class TSqliteSide {
public:
  TSqliteSide() {
    if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("CREATE TABLE t(id INTEGER NOT NULL UNIQUE, grp INTEGER, code INTEGER UNIQUE, name TEXT NOT NULL)");
    Exec("CREATE INDEX t_grp ON t(grp)");
  }
  ~TSqliteSide() {
    for (auto& [sql, s] : Stmts) sqlite3_finalize(s);
    sqlite3_close(Db);
  }
  void Exec(const std::string& aSql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, aSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(aSql + ": " + m);
    }
  }
  sqlite3_stmt* Stmt(const std::string& aSql) {
    auto it = Stmts.find(aSql);
    if (it == Stmts.end()) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(Db, aSql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(aSql);
      it = Stmts.emplace(aSql, s).first;
    }
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  static void BindOpt(sqlite3_stmt* s, int i, const std::optional<std::int32_t>& v) {
    if (v)
      sqlite3_bind_int(s, i, *v);
    else
      sqlite3_bind_null(s, i);
  }
  // Whether the row went in (false: a unique constraint refused it).
  bool Insert(const TRow& r) {
    sqlite3_stmt* s = Stmt("INSERT INTO t VALUES(?,?,?,?)");
    sqlite3_bind_int(s, 1, r.Id);
    BindOpt(s, 2, r.Grp);
    BindOpt(s, 3, r.Code);
    sqlite3_bind_text(s, 4, r.Name.c_str(), -1, SQLITE_TRANSIENT);
    return Step(s);
  }
  // 0 not found, 1 changed, -1 refused.
  int Update(std::int32_t aId, const TRow& r) {
    sqlite3_stmt* s = Stmt("UPDATE t SET id=?, grp=?, code=?, name=? WHERE id=?");
    sqlite3_bind_int(s, 1, r.Id);
    BindOpt(s, 2, r.Grp);
    BindOpt(s, 3, r.Code);
    sqlite3_bind_text(s, 4, r.Name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 5, aId);
    if (!Step(s)) return -1;
    return sqlite3_changes(Db) > 0 ? 1 : 0;
  }
  bool Delete(std::int32_t aId) {
    sqlite3_stmt* s = Stmt("DELETE FROM t WHERE id=?");
    sqlite3_bind_int(s, 1, aId);
    Step(s);
    return sqlite3_changes(Db) > 0;
  }
  std::vector<TFlat> Query(const std::string& aSql, const std::vector<std::int32_t>& aArgs = {},
                           const std::string* aText = nullptr) {
    sqlite3_stmt* s = Stmt(aSql);
    int i = 1;
    for (std::int32_t a : aArgs) sqlite3_bind_int(s, i++, a);
    if (aText) sqlite3_bind_text(s, i, aText->c_str(), -1, SQLITE_TRANSIENT);
    std::vector<TFlat> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      auto opt = [&](int c) {
        return sqlite3_column_type(s, c) == SQLITE_NULL ? std::nullopt
                                                        : std::optional<std::int32_t>(sqlite3_column_int(s, c));
      };
      out.emplace_back(opt(0), sqlite3_column_int(s, 1), opt(2),
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(aSql + ": " + sqlite3_errmsg(Db));
    return out;
  }
  std::int64_t Scalar(const std::string& aSql, const std::vector<std::int32_t>& aArgs = {}) {
    sqlite3_stmt* s = Stmt(aSql);
    int i = 1;
    for (std::int32_t a : aArgs) sqlite3_bind_int(s, i++, a);
    if (sqlite3_step(s) != SQLITE_ROW) throw std::runtime_error(aSql);
    return sqlite3_column_int64(s, 0);
  }

private:
  bool Step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return true;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    throw std::runtime_error(sqlite3_errmsg(Db));
  }
  sqlite3* Db = nullptr;
  std::map<std::string, sqlite3_stmt*> Stmts;
};

struct TCounts {
  std::uint64_t Ops = 0, Inserts = 0, Updates = 0, Deletes = 0, Violations = 0, Misses = 0, Reads = 0,
                RangeRows = 0, Commits = 0, Rollbacks = 0, NestedRollbacks = 0, Checks = 0;
};

class DifferentialSqlite : public ::testing::TestWithParam<std::uint32_t> {
protected:
  void SetUp() override { nxSetThreadTimeout(0, true); }
};

TEST_P(DifferentialSqlite, SameAnswersAsSqliteAndSoundTrees) {
  constexpr int kOps = 25000;  // four seeds: 100 000 operations
  std::mt19937 rng(GetParam());
  auto pick = [&](int n) { return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n)); };
  TTempFolder folder;
  TTestDatabase db(folder.Path);
  // Long names make nodes of about twenty entries, so a few hundred records give three levels.
  TIndexTable table(db, "d.nx1", 200);
  table.Create();
  TSqliteSide lite;
  TnxFieldsDescriptor& fields = *table.Dict.FieldsDescriptor();
  TCounts n;

  static const char* const kNames[] = {"lipa", "javor", "dub", "buk", "jasan", "bříza", "habr", "olše", "tis"};
  auto randomRow = [&]() {
    TRow r;
    r.Id = pick(1200);
    if (pick(6) != 0) r.Grp = pick(40);
    if (pick(3) == 0) r.Code = pick(1200);
    r.Name = std::string(kNames[pick(9)]) + std::to_string(pick(25));
    return r;
  };
  // An Id to change or read: mostly one in use (SQLite picks it), else any.
  auto targetId = [&]() -> std::int32_t {
    std::int64_t rows = lite.Scalar("SELECT count(*) FROM t");
    if (rows == 0 || pick(4) == 0) return pick(1500);
    return static_cast<std::int32_t>(
        lite.Scalar("SELECT id FROM t LIMIT 1 OFFSET ?", {pick(static_cast<int>(rows))}));
  };
  auto rowOf = [&](const std::uint8_t* aRecord) {
    TRow r;
    TVariant v;
    v = fields.fsdGetFieldByIndexAsVariant(aRecord, 0);
    r.Id = v.AsInteger();
    v = fields.fsdGetFieldByIndexAsVariant(aRecord, 1);
    if (!v.IsNull()) r.Grp = v.AsInteger();
    v = fields.fsdGetFieldByIndexAsVariant(aRecord, 2);
    if (!v.IsNull()) r.Code = v.AsInteger();
    v = fields.fsdGetFieldByIndexAsVariant(aRecord, 3);
    if (!v.IsNull()) r.Name = v.AsString();
    return r;
  };
  auto key = [&](std::int32_t aIndex, const TRow& aRow) {
    TnxBaseKeyEngine* k = table.Indices->Index(aIndex)->KeyEngine();
    std::vector<std::uint8_t> rec = table.Record(aRow), out(k->KeyLength());
    EXPECT_EQ(k->BuildKey(rec.data(), out.data(), true, 0), 0u);
    return out;
  };
  // Our record for an Id, found through ById.
  auto findId = [&](TnxBaseTransaction* t, std::int32_t aId) -> std::int64_t {
    TnxBaseIndexEngine* e = table.Indices->Index(test::kiById);
    auto p = e->CreateIndexPath();
    std::vector<std::uint8_t> k = key(test::kiById, TRow{aId, {}, {}, ""});
    if (!e->FindKey(t, k.data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr)) return 0;
    return p->RefNr;
  };
  // The rows of an index range as our engine walks them.
  auto ourRange = [&](TnxBaseTransaction* t, std::int32_t aIndex, const TnxRangeInfo& s, const TnxRangeInfo& e,
                      bool aBackward) {
    TnxBaseIndexEngine* ix = table.Indices->Index(aIndex);
    auto p = ix->CreateIndexPath();
    std::vector<TFlat> out;
    TnxRecordIterator it = [&](void*, std::int64_t, std::uint8_t* aRecord) {
      out.push_back(Flat(rowOf(aRecord)));
      return rirContinue;
    };
    if (aBackward)
      ix->IterateBackward(t, p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    else
      ix->Iterate(t, p.get(), nullptr, nullptr, s, e, nullptr, it, nullptr, nullptr);
    if (aBackward) std::reverse(out.begin(), out.end());
    return out;
  };
  // Every tree the operation may have changed passes the structural check.
  auto checkTrees = [&](TnxBaseTransaction* t, const std::string& aWhere) {
    for (std::int32_t i = 1; i < table.Indices->IndexCount(); ++i) {
      test::TBTreeCheckOptions o;
      o.StrictFill = true;
      test::TBTreeCheckResult res = test::CheckBTreeStructure(table.Tree(i), t, o);
      ASSERT_TRUE(res.Ok()) << aWhere << ", index " << i << ":\n" << res.Text();
      ++n.Checks;
    }
  };

  std::unique_ptr<test::TTestTransaction> t;
  bool nested = false;
  lite.Exec("BEGIN");
  t = db.Begin(false);
  int left = 1 + pick(80);
  for (int op = 0; op < kOps; ++op, ++n.Ops) {
    const std::string where = "seed " + std::to_string(GetParam()) + ", operation " + std::to_string(op);
    int kind = pick(100);
    if (kind < 26) {  // insert
      TRow r = randomRow();
      std::int64_t ref = 0;
      TnxErrorCode c = table.Insert(t.get(), r, ref);
      bool ok = lite.Insert(r);
      ASSERT_EQ(c == 0, ok) << where << ": insert answered " << c;
      if (c != 0) {
        ASSERT_EQ(c, DBIERR_KEYVIOL) << where;
        ++n.Violations;
      }
      ++n.Inserts;
      ASSERT_NO_FATAL_FAILURE(checkTrees(t.get(), where));
    } else if (kind < 42) {  // update by Id, often a present one
      std::int32_t id = targetId();
      TRow r = randomRow();
      if (pick(2)) r.Id = id;  // keep the Id half of the time
      std::int64_t ref = findId(t.get(), id);
      int want = lite.Update(id, r);
      if (ref == 0) {
        ASSERT_EQ(want, 0) << where << ": SQLite has Id " << id << ", we have not";
        ++n.Misses;
      } else {
        ASSERT_NE(want, 0) << where << ": we have Id " << id << ", SQLite has not";
        TnxErrorCode c = table.Update(t.get(), ref, r);
        ASSERT_EQ(c == 0, want == 1) << where << ": update answered " << c;
        if (c != 0) ++n.Violations;
        ASSERT_NO_FATAL_FAILURE(checkTrees(t.get(), where));
      }
      ++n.Updates;
    } else if (kind < 60) {  // delete by Id
      std::int32_t id = targetId();
      std::int64_t ref = findId(t.get(), id);
      ASSERT_EQ(ref != 0, lite.Delete(id)) << where << ": delete of Id " << id;
      if (ref != 0) {
        ASSERT_EQ(table.Delete(t.get(), ref), 0u) << where;
        ASSERT_NO_FATAL_FAILURE(checkTrees(t.get(), where));
      } else {
        ++n.Misses;
      }
      ++n.Deletes;
    } else if (kind < 68) {  // point read by Id
      std::int32_t id = targetId();
      std::int64_t ref = findId(t.get(), id);
      std::vector<TFlat> want = lite.Query("SELECT grp, id, code, name FROM t WHERE id=?", {id});
      if (ref == 0) {
        ASSERT_TRUE(want.empty()) << where;
      } else {
        std::vector<std::uint8_t> rec(table.RecLen);
        table.Records->ReadRecord(t.get(), ref, rec.data());
        ASSERT_EQ(want.size(), 1u) << where;
        ASSERT_EQ(Flat(rowOf(rec.data())), want[0]) << where;
      }
      ++n.Reads;
    } else if (kind < 80) {  // range of groups, either end open or exclusive, either direction
      std::int32_t lo = pick(40), hi = lo + pick(12);
      bool loValid = pick(6) != 0, hiValid = pick(6) != 0, loEx = pick(3) == 0, hiEx = pick(3) == 0;
      bool back = pick(2) == 0;
      std::vector<std::uint8_t> kl = key(test::kiByGrp, TRow{0, lo, {}, ""});
      std::vector<std::uint8_t> kh = key(test::kiByGrp, TRow{0, hi, {}, ""});
      TnxRangeInfo s{kl.data(), 0, 0, loEx, loValid}, e{kh.data(), 0, 0, hiEx, hiValid};
      std::vector<TFlat> ours = ourRange(t.get(), test::kiByGrp, s, e, back);
      // An open lower end takes the records without a group too: they come first in both.
      std::string hiCond = hiValid ? (hiEx ? "grp < ?2" : "grp <= ?2") : "1";
      std::string cond = loValid ? std::string(loEx ? "grp > ?1" : "grp >= ?1") + " AND " + hiCond
                                 : "(grp IS NULL OR " + hiCond + ")";
      std::string sql = "SELECT grp, id, code, name FROM t WHERE " + cond + " ORDER BY grp, id";
      std::vector<TFlat> want = lite.Query(sql, {lo, hi});
      // Equal groups come in record order in ours; compare the group sequence exactly, the rows
      // of each group as sets.
      std::vector<std::optional<std::int32_t>> gOurs, gWant;
      for (const TFlat& f : ours) gOurs.push_back(std::get<0>(f));
      for (const TFlat& f : want) gWant.push_back(std::get<0>(f));
      ASSERT_EQ(gOurs, gWant) << where << ": groups " << lo << ".." << hi;
      std::sort(ours.begin(), ours.end());
      ASSERT_EQ(ours, want) << where << ": rows of groups " << lo << ".." << hi;
      n.RangeRows += ours.size();
      ++n.Reads;
    } else if (kind < 88) {  // range of Ids: the order is exact
      std::int32_t lo = pick(1500), hi = lo + pick(200);
      bool back = pick(2) == 0;
      std::vector<std::uint8_t> kl = key(test::kiById, TRow{lo, {}, {}, ""});
      std::vector<std::uint8_t> kh = key(test::kiById, TRow{hi, {}, {}, ""});
      TnxRangeInfo s{kl.data(), 0, 0, false, true}, e{kh.data(), 0, 0, true, true};
      std::vector<TFlat> ours = ourRange(t.get(), test::kiById, s, e, back);
      std::vector<TFlat> want = lite.Query("SELECT grp, id, code, name FROM t WHERE id >= ? AND id < ? ORDER BY id",
                                           {lo, hi});
      ASSERT_EQ(ours, want) << where << ": Ids " << lo << ".." << hi;
      n.RangeRows += ours.size();
      ++n.Reads;
    } else if (kind < 92) {  // one name, through ByName
      std::string name = std::string(kNames[pick(9)]) + std::to_string(pick(25));
      std::vector<std::uint8_t> k = key(test::kiByName, TRow{0, {}, {}, name});
      TnxRangeInfo s{k.data(), 0, 0, false, true}, e{k.data(), 0, 0, false, true};
      std::vector<TFlat> ours = ourRange(t.get(), test::kiByName, s, e, false);
      std::sort(ours.begin(), ours.end());
      std::vector<TFlat> want =
          lite.Query("SELECT grp, id, code, name FROM t WHERE name = ? ORDER BY grp, id", {}, &name);
      ASSERT_EQ(ours, want) << where << ": name " << name;
      ++n.Reads;
    } else if (kind < 95) {  // counts of records and of each index's keys
      std::uint32_t records = 0;
      table.Records->GetRecordCount(t.get(), records);
      std::int64_t rows = lite.Scalar("SELECT count(*) FROM t");
      ASSERT_EQ(records, rows) << where;
      for (std::int32_t i = 0; i < table.Indices->IndexCount(); ++i) {
        std::uint32_t keys = 0;
        table.Indices->Index(i)->GetKeyCount(t.get(), keys);
        std::int64_t want = i == test::kiByCodeSet ? lite.Scalar("SELECT count(code) FROM t") : rows;
        ASSERT_EQ(keys, want) << where << ": keys of index " << i;
      }
      ++n.Reads;
    } else if (kind < 97 && !nested) {  // a nested level
      t->StartNested(false);
      lite.Exec("SAVEPOINT n");
      nested = true;
    } else if (nested) {  // its end
      if (pick(3) == 0) {
        t->Rollback();
        lite.Exec("ROLLBACK TO n");
        lite.Exec("RELEASE n");
        ++n.NestedRollbacks;
      } else {
        t->Commit();
        lite.Exec("RELEASE n");
      }
      nested = false;
      ASSERT_NO_FATAL_FAILURE(checkTrees(t.get(), where + " (nested end)"));
    }
    ASSERT_EQ(t->CheckState(), 0u) << where << ": no step may leave the transaction corrupted";
    if (--left == 0 && !nested) {  // the transaction's end
      if (pick(4) == 0) {
        t->Rollback();
        lite.Exec("ROLLBACK");
        ++n.Rollbacks;
      } else {
        t->Commit();
        lite.Exec("COMMIT");
        ++n.Commits;
      }
      t = db.Begin(false);
      lite.Exec("BEGIN");
      ASSERT_NO_FATAL_FAILURE(checkTrees(t.get(), where + " (transaction end)"));
      left = 1 + pick(80);
    } else if (left <= 0) {
      left = 1;
    }
  }
  if (nested) t->Commit();
  t->Commit();
  lite.Exec("COMMIT");
  // Everything once more after reopening the file: records, every index, every block.
  test::TStructureReport rep = test::CloseAndCheckStructure(table);
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  table.Open();
  t = db.Begin(false);
  std::vector<TFlat> ours = ourRange(t.get(), test::kiById, TnxRangeInfo{}, TnxRangeInfo{}, false);
  EXPECT_EQ(ours, lite.Query("SELECT grp, id, code, name FROM t ORDER BY id"));
  checkTrees(t.get(), "after reopening");
  std::uint32_t levels = test::CheckBTreeStructure(table.Tree(test::kiByName), t.get()).Levels;
  t->Commit();

  // The run must have reached what it is meant to test.
  EXPECT_GT(n.Violations, 50u);
  EXPECT_GT(n.Rollbacks, 20u);
  EXPECT_GT(n.NestedRollbacks, 5u);
  EXPECT_GT(n.RangeRows, 10000u);
  EXPECT_GE(levels, 3u) << "the run is meant to reach internal splits and merges";
  std::printf("[differential] seed %u: %llu records at the end, %llu operations, %llu inserts, %llu updates, %llu deletes, %llu key "
              "violations, %llu misses, %llu reads (%llu range rows), %llu commits, %llu rollbacks, %llu nested "
              "rollbacks, %llu tree checks\n",
              GetParam(), (unsigned long long)lite.Scalar("SELECT count(*) FROM t"), (unsigned long long)n.Ops, (unsigned long long)n.Inserts, (unsigned long long)n.Updates,
              (unsigned long long)n.Deletes, (unsigned long long)n.Violations, (unsigned long long)n.Misses,
              (unsigned long long)n.Reads, (unsigned long long)n.RangeRows, (unsigned long long)n.Commits,
              (unsigned long long)n.Rollbacks, (unsigned long long)n.NestedRollbacks, (unsigned long long)n.Checks);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSqlite, ::testing::Values(1u, 42u, 20261213u, 9001u));

}  // namespace
}  // namespace korvi

#endif  // KORVI_TEST_SQLITE
