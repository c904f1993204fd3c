// The server's table cursor against SQLite: the same random sequence (fixed seeds) of inserts,
// modifications, deletes, index switches, ranges, key seeks with each search action, bookmarks,
// record and key filters, batch reads, commits and rollbacks runs through a table cursor and an
// SQLite table with the same unique constraints. After every step the rows the cursor shows in
// its current order, the counts and every key violation must agree.
//
// SQLite is only a yardstick here; the product never links it.

#include <gtest/gtest.h>

#ifdef KORVI_TEST_SQLITE

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <random>
#include <tuple>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TOpt = std::optional<std::int32_t>;
struct TRow {
  std::int32_t Id = 0;
  TOpt Grp;
  TOpt Code;
  std::optional<std::string> Name;
  bool operator==(const TRow&) const = default;
  bool operator<(const TRow& o) const { return Id < o.Id; }
};

std::string Show(const TRow& r) {
  auto o = [](const TOpt& v) { return v ? std::to_string(*v) : std::string("null"); };
  return "(" + std::to_string(r.Id) + "," + o(r.Grp) + "," + o(r.Code) + "," + (r.Name ? *r.Name : "null") + ")";
}

// The orders the cursor offers; each has its SQLite ORDER BY and the part of a row that
// decides the order (rows equal in it may come in any order).
struct TOrder {
  const char* Index;  // "" = physical order
  const char* OrderBy;
};
const TOrder kOrders[] = {
    {"", "id"},
    {"ById", "id"},
    {"ByGrp", "grp NULLS FIRST"},
    {"ByCode", "code NULLS FIRST"},
    {"ByName", "name NULLS FIRST"},
    {"ByGrpDesc", "grp DESC NULLS FIRST, id"},  // NULL keys come first in either direction
};

class TSqlite {
public:
  TSqlite() {
    if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("CREATE TABLE t(id INTEGER NOT NULL UNIQUE, grp INTEGER, code INTEGER UNIQUE, name TEXT)");
  }
  ~TSqlite() { sqlite3_close(Db); }
  void Exec(const std::string& aSql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, aSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(aSql + ": " + m);
    }
  }
  static std::string Lit(const TOpt& v) { return v ? std::to_string(*v) : "NULL"; }
  static std::string Lit(const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "NULL"; }
  // False when a unique constraint refuses.
  bool Change(const std::string& aSql) {
    char* err = nullptr;
    int rc = sqlite3_exec(Db, aSql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc == SQLITE_CONSTRAINT) return false;
    if (rc != SQLITE_OK) throw std::runtime_error(aSql);
    return true;
  }
  bool Insert(const TRow& r) {
    return Change("INSERT INTO t VALUES(" + std::to_string(r.Id) + "," + Lit(r.Grp) + "," + Lit(r.Code) + "," +
                  Lit(r.Name) + ")");
  }
  bool Update(std::int32_t aId, const TRow& r) {
    return Change("UPDATE t SET id=" + std::to_string(r.Id) + ",grp=" + Lit(r.Grp) + ",code=" + Lit(r.Code) +
                  ",name=" + Lit(r.Name) + " WHERE id=" + std::to_string(aId));
  }
  std::vector<TRow> Query(const std::string& aWhere, const std::string& aOrder) {
    std::string sql = "SELECT id,grp,code,name FROM t";
    if (!aWhere.empty()) sql += " WHERE " + aWhere;
    sql += " ORDER BY " + aOrder;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    std::vector<TRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
      TRow r;
      r.Id = sqlite3_column_int(s, 0);
      if (sqlite3_column_type(s, 1) != SQLITE_NULL) r.Grp = sqlite3_column_int(s, 1);
      if (sqlite3_column_type(s, 2) != SQLITE_NULL) r.Code = sqlite3_column_int(s, 2);
      if (sqlite3_column_type(s, 3) != SQLITE_NULL) r.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
      rows.push_back(r);
    }
    sqlite3_finalize(s);
    return rows;
  }
  std::vector<std::int32_t> Ids() {
    std::vector<std::int32_t> ids;
    for (auto& r : Query("", "id")) ids.push_back(r.Id);
    return ids;
  }
  // The number of rows, where only the count is compared: no row is fetched or built.
  std::size_t Count() {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(Db, "SELECT COUNT(*) FROM t", -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error("count");
    std::size_t n = sqlite3_step(s) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_finalize(s);
    return n;
  }
  sqlite3* Db = nullptr;
};

class CursorDifferentialSqlite : public ::testing::TestWithParam<std::uint32_t> {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    TnxDataDictionary d;
    TnxFieldsDescriptor& f = *d.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt32, 0, 0, false);
    f.AddField("Code", "", nxtInt32, 0, 0, false);
    f.AddField("Name", "", nxtNullString, 12, 0, false);
    TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
    auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
    key(ix.AddIndex("ById", 0, idNone, ""))->Add("Id");
    key(ix.AddIndex("ByGrp", 0, idAll, ""))->Add("Grp");
    key(ix.AddIndex("ByCode", 0, idNull, ""))->Add("Code");
    key(ix.AddIndex("ByName", 0, idAll, ""))->Add("Name");
    TnxCompKeyDescriptor* desc = key(ix.AddIndex("ByGrpDesc", 0, idNone, ""));
    desc->Add("Grp")->SetAscend(false);
    desc->Add("Id");
    ASSERT_EQ(Db->TableBuild(false, "D", "", &d, tsPersistent, false), 0u) << LastMessage();
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(Db->CursorOpen(c, "D", "", omReadWrite, smShared, 10000, false), 0u);
    Cur = dynamic_cast<TnxServerTableCursor*>(c);
    Fields = Cur->FieldsDescriptor();
    Buf.resize(Fields->RecordLength() + 4);
  }
  void TearDown() override {
    if (Cur) TnxAbstractServerObject::Free(Cur);
    TnxAbstractServerObject::Close(Session);
  }

  std::vector<std::uint8_t> Record(const TRow& r) {
    std::vector<std::uint8_t> b(Fields->RecordLength() + 4);
    Fields->InitRecord(b.data());
    Fields->fsdSetFieldByIndexAsVariant(b.data(), 0, TVariant(r.Id));
    if (r.Grp) Fields->fsdSetFieldByIndexAsVariant(b.data(), 1, TVariant(*r.Grp));
    if (r.Code) Fields->fsdSetFieldByIndexAsVariant(b.data(), 2, TVariant(*r.Code));
    if (r.Name) Fields->fsdSetFieldByIndexAsVariant(b.data(), 3, TVariant(*r.Name));
    return b;
  }
  TRow Row(const std::uint8_t* aData) {
    TRow r;
    r.Id = Fields->fsdGetFieldByIndexAsVariant(aData, 0).AsInteger();
    TVariant v = Fields->fsdGetFieldByIndexAsVariant(aData, 1);
    if (!v.IsNull()) r.Grp = v.AsInteger();
    v = Fields->fsdGetFieldByIndexAsVariant(aData, 2);
    if (!v.IsNull()) r.Code = v.AsInteger();
    v = Fields->fsdGetFieldByIndexAsVariant(aData, 3);
    if (!v.IsNull()) r.Name = v.AsString();
    return r;
  }
  std::vector<TRow> ReadAll(bool aBackward) {
    std::vector<TRow> rows;
    if (aBackward) Cur->SetToEnd();
    else Cur->SetToBegin();
    while (true) {
      TnxErrorCode r = aBackward ? Cur->RecordGetPrior(nxltNoLock, Buf.data()) : Cur->RecordGetNext(nxltNoLock, Buf.data());
      if (r != 0) {
        EXPECT_EQ(r, aBackward ? DBIERR_BOF : DBIERR_EOF) << LastMessage();
        break;
      }
      rows.push_back(Row(Buf.data()));
    }
    if (aBackward) std::reverse(rows.begin(), rows.end());
    return rows;
  }
  // The rows in the same order as far as the order decides; ties compared as sets.
  void SameOrder(const TOrder& aOrder, std::vector<TRow> aGot, std::vector<TRow> aWant, const std::string& aWhat) {
    ASSERT_EQ(aGot.size(), aWant.size()) << aWhat;
    auto decide = [&](const TRow& r) -> std::tuple<TOpt, TOpt, std::optional<std::string>, std::int32_t> {
      std::string ix = aOrder.Index;
      if (ix == "" || ix == "ById" || ix == "ByGrpDesc") return {r.Grp, r.Code, r.Name, r.Id};
      if (ix == "ByGrp") return {r.Grp, {}, {}, 0};
      if (ix == "ByCode") return {r.Code, {}, {}, 0};
      return {{}, {}, r.Name, 0};
    };
    std::string ix = aOrder.Index;
    if (ix.empty()) {
      std::sort(aGot.begin(), aGot.end());
      ASSERT_EQ(aGot, aWant) << aWhat;
      return;
    }
    // Group by the deciding part; within a group compare as sets.
    std::size_t i = 0;
    while (i < aWant.size()) {
      std::size_t j = i;
      while (j < aWant.size() && decide(aWant[j]) == decide(aWant[i])) ++j;
      std::vector<TRow> a(aGot.begin() + i, aGot.begin() + j), b(aWant.begin() + i, aWant.begin() + j);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b) << aWhat << " order " << aOrder.Index << " at " << i << ": got " << Show(aGot[i]) << " want " << Show(aWant[i]);
      i = j;
    }
  }
  TnxErrorCode SeekId(std::int32_t aId) {
    auto key = Record({aId, {}, {}, {}});
    TnxErrorCode r = Cur->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    if (r != 0) return r;
    return Cur->RecordGetNext(nxltNoLock, Buf.data());
  }

  TTempFolder Folder;
  TEngine E;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxServerTableCursor* Cur = nullptr;
  TnxFieldsDescriptor* Fields = nullptr;
  std::vector<std::uint8_t> Buf;
  TSqlite Lite;
};

TEST_P(CursorDifferentialSqlite, RandomRun) {
  std::mt19937 rng(GetParam());
  auto rnd = [&](int aLo, int aHi) { return std::uniform_int_distribution<int>(aLo, aHi)(rng); };
  auto randomRow = [&](std::int32_t aId) {
    TRow r;
    r.Id = aId;
    if (rnd(0, 5)) r.Grp = rnd(-5, 12);
    if (rnd(0, 2) == 0) r.Code = rnd(0, 250);
    if (rnd(0, 4)) {
      std::string n;
      for (int k = rnd(1, 6); k > 0; --k) n += static_cast<char>("abcdxyz019"[rnd(0, 9)]);
      r.Name = n;
    }
    return r;
  };
  int order = 1;
  ASSERT_EQ(Cur->SwitchToIndex("ById", 0, false), 0u);
  bool inTrans = false;
  const int steps = 25000;
  for (int step = 0; step < steps; ++step) {
    const std::string at = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step);
    int op = rnd(0, 99);
    if (op < 30) {
      TRow r = randomRow(rnd(0, 400));
      auto rec = Record(r);
      TnxErrorCode got = Cur->RecordInsert(nxltNoLock, rec.data());
      bool ok = Lite.Insert(r);
      ASSERT_EQ(got, ok ? 0u : DBIERR_KEYVIOL) << at << " insert " << Show(r) << " " << LastMessage();
    } else if (op < 45) {
      std::vector<std::int32_t> ids = Lite.Ids();
      if (ids.empty()) continue;
      std::int32_t id = ids[rnd(0, static_cast<int>(ids.size()) - 1)];
      ASSERT_EQ(Cur->SwitchToIndex("ById", 0, false), 0u);
      order = 1;
      ASSERT_EQ(SeekId(id), 0u) << at;
      TRow r = randomRow(rnd(0, 3) == 0 ? rnd(0, 400) : id);
      auto rec = Record(r);
      TnxErrorCode got = Cur->RecordModify(rec.data(), true);
      bool ok = Lite.Update(id, r);
      ASSERT_EQ(got, ok ? 0u : DBIERR_KEYVIOL) << at << " modify " << id << " to " << Show(r) << " " << LastMessage();
    } else if (op < 55) {
      std::vector<std::int32_t> ids = Lite.Ids();
      if (ids.empty()) continue;
      std::int32_t id = ids[rnd(0, static_cast<int>(ids.size()) - 1)];
      ASSERT_EQ(Cur->SwitchToIndex("ById", 0, false), 0u);
      order = 1;
      ASSERT_EQ(SeekId(id), 0u) << at;
      ASSERT_EQ(Cur->RecordDelete(nullptr), 0u) << at << LastMessage();
      Lite.Exec("DELETE FROM t WHERE id=" + std::to_string(id));
    } else if (op < 62) {
      // Index switch; the whole order is compared below.
      order = rnd(0, 5);
      ASSERT_EQ(Cur->SwitchToIndex(kOrders[order].Index, kOrders[order].Index[0] ? 0 : -1, false), 0u) << at;
    } else if (op < 70) {
      // A range on ById, or on the descending index by its first field.
      bool desc = rnd(0, 1);
      std::int32_t a = desc ? rnd(-6, 13) : rnd(0, 400), b = desc ? rnd(-6, 13) : rnd(0, 400);
      if (a > b) std::swap(a, b);
      bool ia = rnd(0, 1), ib = rnd(0, 1);
      order = desc ? 5 : 1;
      ASSERT_EQ(Cur->SwitchToIndex(kOrders[order].Index, 0, false), 0u);
      std::string where;
      std::vector<std::uint8_t> k1, k2;
      if (desc) {
        // Descending: the range starts at the high group.
        k1 = Record({0, b, {}, {}});
        k2 = Record({0, a, {}, {}});
        ASSERT_EQ(Cur->RangeSet(1, 0, false, k1.data(), ib, 1, 0, false, k2.data(), ia), 0u) << at;
        where = "grp " + std::string(ib ? "<=" : "<") + std::to_string(b) + " AND grp " + (ia ? ">=" : ">") + std::to_string(a);
      } else {
        k1 = Record({a, {}, {}, {}});
        k2 = Record({b, {}, {}, {}});
        ASSERT_EQ(Cur->RangeSet(1, 0, false, k1.data(), ia, 1, 0, false, k2.data(), ib), 0u) << at;
        where = "id " + std::string(ia ? ">=" : ">") + std::to_string(a) + " AND id " + (ib ? "<=" : "<") + std::to_string(b);
      }
      std::vector<TRow> want = Lite.Query(where, kOrders[order].OrderBy);
      SameOrder(kOrders[order], ReadAll(rnd(0, 1)), want, at + " range " + where);
      std::uint32_t count = 0;
      ASSERT_EQ(Cur->GetRecordCountEx(rcoRangedKeyCount, count, false), 0u);
      ASSERT_EQ(count, want.size()) << at;
      ASSERT_EQ(Cur->RangeReset(), 0u);
    } else if (op < 78) {
      // Key seeks with each search action: on ById the record, on ByGrp (duplicates) its group.
      static const TnxSearchKeyAction actions[] = {skaEqualFirst, skaGreaterEqual, skaGreater,
                                                   skaEqualLast,  skaSmallerEqual, skaSmaller};
      TnxSearchKeyAction act = actions[rnd(0, 5)];
      bool onGrp = rnd(0, 2) == 0;
      order = onGrp ? 2 : 1;
      ASSERT_EQ(Cur->SwitchToIndex(kOrders[order].Index, 0, false), 0u);
      std::int32_t k = onGrp ? rnd(-6, 13) : rnd(0, 400);
      auto key = Record({k, k, {}, {}});
      TnxErrorCode r = Cur->SetToKey(act, 1, 0, false, key.data());
      const char* col = onGrp ? "grp" : "id";
      bool forward = act == skaEqualFirst || act == skaGreaterEqual || act == skaGreater;
      bool equal = act == skaEqualFirst || act == skaEqualLast;
      std::string cmp = act == skaEqualFirst || act == skaEqualLast ? "=" : act == skaGreaterEqual ? ">=" : act == skaGreater ? ">"
                        : act == skaSmallerEqual ? "<=" : "<";
      // NULL keys sort before every value: a search downwards reaches them.
      std::string where = std::string(col) + cmp + std::to_string(k);
      if (!forward && !equal) where = "(" + where + " OR " + col + " IS NULL)";
      std::vector<TRow> want =
          Lite.Query(where, std::string(col) + (forward ? " ASC NULLS FIRST" : " DESC NULLS LAST") + " LIMIT 1");
      if (equal && want.empty()) {
        ASSERT_EQ(r, DBIERR_RECNOTFOUND) << at;
        continue;
      }
      ASSERT_EQ(r, 0u) << at << " " << LastMessage();
      r = forward ? Cur->RecordGetNext(nxltNoLock, Buf.data()) : Cur->RecordGetPrior(nxltNoLock, Buf.data());
      if (want.empty()) {
        ASSERT_EQ(r, forward ? DBIERR_EOF : DBIERR_BOF) << at;
      } else {
        ASSERT_EQ(r, 0u) << at;
        TRow got = Row(Buf.data());
        if (onGrp) ASSERT_EQ(got.Grp, want[0].Grp) << at << " action " << int(act) << " key " << k;
        else ASSERT_EQ(got, want[0]) << at << " action " << int(act) << " key " << k;
      }
    } else if (op < 83) {
      // Bookmarks in the current order: taken on a record, the cursor goes elsewhere, the
      // bookmark brings it back; a damaged one is refused.
      const std::size_t rows = Lite.Count();
      if (rows == 0) continue;
      int n = rnd(1, static_cast<int>(rows));
      Cur->SetToBegin();
      for (int i = 0; i < n; ++i) ASSERT_EQ(Cur->RecordGetNext(nxltNoLock, Buf.data()), 0u) << at;
      TRow here = Row(Buf.data());
      std::uint32_t size = 0;
      ASSERT_EQ(Cur->sbcGetBookmarkSize(size), 0u);
      std::vector<std::uint8_t> bm(size);
      ASSERT_EQ(Cur->GetBookmark(bm.data(), size), 0u);
      Cur->SetToEnd();
      ASSERT_EQ(Cur->SetToBookmark(bm.data(), size), 0u) << at;
      ASSERT_EQ(Cur->RecordGet(nxltNoLock, Buf.data()), 0u) << at;
      ASSERT_EQ(Row(Buf.data()), here) << at;
      bm[rnd(0, static_cast<int>(size) - 1)] ^= static_cast<std::uint8_t>(rnd(1, 255));
      ASSERT_NE(Cur->SetToBookmark(bm.data(), size), 0u) << at;
    } else if (op < 87) {
      // A record filter and a key filter (on the groups of ByGrp), each against its WHERE.
      int m = rnd(2, 4), want = rnd(0, m - 1);
      bool keyFilter = rnd(0, 1);
      TnxFilterID id = 0;
      if (keyFilter) {
        order = 2;
        ASSERT_EQ(Cur->SwitchToIndex("ByGrp", 0, false), 0u);
        InxFieldsSource* keys = Cur->sbcGetKeyFieldsSource();
        ASSERT_EQ(Cur->KeyFilterAddCallback(nullptr,
                                            [&, keys](void*, const std::uint8_t* aKey) {
                                              TVariant g = keys->fsdGetFieldByIndexAsVariant(aKey, 0);
                                              return !g.IsNull() && ((g.AsInteger() % m) + m) % m == want;
                                            },
                                            id),
                  0u);
        ASSERT_EQ(Cur->KeyFilterActivate(id), 0u);
      } else {
        ASSERT_EQ(Cur->FilterAddCallback(nullptr,
                                         [&](void*, const std::uint8_t* aRec) {
                                           TVariant g = Fields->fsdGetFieldByIndexAsVariant(aRec, 1);
                                           return !g.IsNull() && ((g.AsInteger() % m) + m) % m == want;
                                         },
                                         id),
                  0u);
        ASSERT_EQ(Cur->FilterActivate(id), 0u);
      }
      std::string where = "grp IS NOT NULL AND ((grp % " + std::to_string(m) + ") + " + std::to_string(m) + ") % " +
                          std::to_string(m) + " = " + std::to_string(want);
      std::vector<TRow> rows = Lite.Query(where, kOrders[order].OrderBy);
      SameOrder(kOrders[order], ReadAll(rnd(0, 1)), rows, at + " filter " + where);
      std::uint32_t count = 0;
      ASSERT_EQ(Cur->GetRecordCount(count, false), 0u);
      ASSERT_EQ(count, rows.size()) << at;
      ASSERT_EQ(keyFilter ? Cur->KeyFilterRemove(id) : Cur->FilterRemove(id), 0u);
    } else if (op < 92) {
      // A batch read from the start of the current order.
      std::int32_t max = rnd(0, 40);
      Cur->SetToBegin();
      TnxMemoryStream s;
      ASSERT_EQ(Cur->RecordGetBatch(INT32_MAX, 0, s, max, true), 0u) << at;
      std::int32_t n = 0;
      std::memcpy(&n, s.Memory() + 4, 4);
      std::vector<TRow> got;
      std::int64_t pos = 8;
      for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t len = 0;
        std::memcpy(&len, s.Memory() + pos, 4);
        got.push_back(Row(s.Memory() + pos + 4));
        pos += 4 + len;
      }
      std::vector<TRow> all = Lite.Query("", kOrders[order].OrderBy);
      std::size_t expect = max == 0 ? all.size() : std::min<std::size_t>(all.size(), static_cast<std::size_t>(max));
      ASSERT_EQ(got.size(), expect) << at;
      // The batch holds the first records of the order: compared as a prefix by the order's rule.
      std::vector<TRow> whole = ReadAll(false);
      whole.resize(expect);
      ASSERT_EQ(got, whole) << at;
    } else if (op < 96) {
      // Transactions: several changes, then a commit or a rollback on both sides.
      if (!inTrans) {
        ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u) << at;
        Lite.Exec("SAVEPOINT s");
        inTrans = true;
      } else if (rnd(0, 1)) {
        ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << at << LastMessage();
        Lite.Exec("RELEASE s");
        inTrans = false;
      } else {
        ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u) << at;
        Lite.Exec("ROLLBACK TO s");
        Lite.Exec("RELEASE s");
        inTrans = false;
      }
    } else {
      // Reading backwards in the current order.
      SameOrder(kOrders[order], ReadAll(true), Lite.Query("", kOrders[order].OrderBy), at + " backward");
    }
    if (HasFatalFailure()) return;
    // After every step: the rows in the current order and the counts.
    SameOrder(kOrders[order], ReadAll(false), Lite.Query("", kOrders[order].OrderBy), at + " after");
    if (HasFatalFailure()) return;
    std::uint32_t count = 0;
    ASSERT_EQ(Cur->GetRecordCountEx(rcoTotalRecordCount, count, false), 0u);
    ASSERT_EQ(count, Lite.Count()) << at;
  }
  if (inTrans) {
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  }
}

// Four seeds of 25 000 steps: 100 000 operations.
INSTANTIATE_TEST_SUITE_P(Seeds, CursorDifferentialSqlite, ::testing::Values(11u, 2024u, 77777u, 3141592u));

}  // namespace

#endif  // KORVI_TEST_SQLITE
