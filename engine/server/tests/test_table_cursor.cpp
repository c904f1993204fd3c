// The server's table cursor through a real embedded engine on a temporary folder: a random run of
// inserts, modifications, deletes, index switches, ranges, key seeks, bookmarks, counts and
// rollbacks checked after every step against a plain in-memory model, and the cursor's own
// rules (key violations undo the record, ranges, locks, BLOBs, streams, index changes).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrServerStatement.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/tests/BTreeCheck.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"
#include "rtl/SysUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TModelRow {
  std::int32_t Id = 0;
  std::optional<std::int32_t> Grp;
  std::optional<std::int32_t> Code;
  std::string Name;
  bool operator==(const TModelRow&) const = default;
};

class TableCursor : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    TnxDataDictionary d;
    DefaultIndexLayout(d, 20);
    d.AddBlobDescriptor();
    d.FieldsDescriptor()->AddField("Data", "", nxtBlob, 0, 0, false);
    ASSERT_EQ(Db->TableBuild(false, "Trees", "", &d, tsPersistent, false), 0u) << LastMessage();
    Cursor = Open();
  }
  void TearDown() override {
    if (Cursor) TnxAbstractServerObject::Free(Cursor);
    TnxAbstractServerObject::Close(Session);
  }
  TnxServerTableCursor* Open(TnxShareMode aShare = smShared) {
    TnxAbstractCursor* c = nullptr;
    EXPECT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, aShare, 10000, false), 0u) << LastMessage();
    return dynamic_cast<TnxServerTableCursor*>(c);
  }
  TnxFieldsDescriptor* Fields() { return Cursor->FieldsDescriptor(); }
  std::vector<std::uint8_t> Record(const TModelRow& aRow) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
    Fields()->InitRecord(r.data());
    Fields()->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aRow.Id));
    if (aRow.Grp) Fields()->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(*aRow.Grp));
    if (aRow.Code) Fields()->fsdSetFieldByIndexAsVariant(r.data(), 2, TVariant(*aRow.Code));
    if (!aRow.Name.empty()) Fields()->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(aRow.Name));
    return r;
  }
  TModelRow Row(const std::uint8_t* aData) {
    TModelRow m;
    m.Id = Fields()->fsdGetFieldByIndexAsVariant(aData, 0).AsInteger();
    TVariant g = Fields()->fsdGetFieldByIndexAsVariant(aData, 1);
    if (!g.IsNull()) m.Grp = g.AsInteger();
    TVariant c = Fields()->fsdGetFieldByIndexAsVariant(aData, 2);
    if (!c.IsNull()) m.Code = c.AsInteger();
    TVariant n = Fields()->fsdGetFieldByIndexAsVariant(aData, 3);
    if (!n.IsNull()) m.Name = n.AsString();
    return m;
  }
  // Rows aFrom, aFrom + aStep, ... up to aTo inserted, each also in aModel by its id.
  void InsertNumbered(std::int32_t aFrom, std::int32_t aTo, std::int32_t aStep, std::map<std::int32_t, TModelRow>& aModel) {
    for (std::int32_t id = aFrom; id <= aTo; id += aStep) {
      TModelRow row{id, id % 7, id * 2, "r" + std::to_string(id)};
      auto r = Record(row);
      ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
      aModel[id] = row;
    }
  }
  // One batch of at most aMax records (0: as many as the cutoff lets in): its status and count,
  // its rows added to aRows; aEnd, when given, gets where its last record ends in the batch's
  // stream and aSize the stream's size.
  std::pair<std::uint32_t, std::int32_t> ReadBatch(std::int32_t aMax, std::vector<TModelRow>& aRows,
                                                   std::int64_t* aEnd = nullptr, std::int64_t* aSize = nullptr) {
    TnxMemoryStream s;
    EXPECT_EQ(Cursor->RecordGetBatch(INT32_MAX, 0, s, aMax, true), 0u) << LastMessage();
    std::uint32_t status = 0;
    std::int32_t n = 0;
    std::memcpy(&status, s.Memory(), 4);
    std::memcpy(&n, s.Memory() + 4, 4);
    std::int64_t pos = 8;
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t len = 0;
      std::memcpy(&len, s.Memory() + pos, 4);
      EXPECT_EQ(len, Fields()->RecordLength());
      aRows.push_back(Row(s.Memory() + pos + 4));
      pos += 4 + len;
    }
    if (aEnd) *aEnd = pos;
    if (aSize) *aSize = s.Size();
    return std::make_pair(status, n);
  }
  // Every row the cursor reads from its current position forward.
  std::vector<TModelRow> ReadAll(TnxAbstractCursor* aCursor, bool aFromStart = true, bool aBackward = false) {
    std::vector<TModelRow> rows;
    if (aFromStart) {
      if (aBackward) aCursor->SetToEnd();
      else aCursor->SetToBegin();
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
    while (true) {
      TnxErrorCode r = aBackward ? aCursor->RecordGetPrior(nxltNoLock, buf.data())
                                 : aCursor->RecordGetNext(nxltNoLock, buf.data());
      if (r != 0) {
        EXPECT_EQ(r, aBackward ? DBIERR_BOF : DBIERR_EOF) << LastMessage();
        break;
      }
      rows.push_back(Row(buf.data()));
    }
    return rows;
  }
  // A batch as a client sends it: each record's block holds the record and then the content of
  // its BLOB (aBlob of its Id; none where that is empty).
  TnxErrorCode InsertBatch(const std::vector<TModelRow>& aRows,
                           const std::function<std::string(std::int32_t)>& aBlob = {}) {
    const std::int64_t recLen = Fields()->RecordLength();
    TnxMemoryStream s;
    s.SetSize(8);
    nxPutCardinal(s.Memory(), 0);
    nxPutCardinal(s.Memory() + 4, static_cast<std::uint32_t>(aRows.size()));
    for (const TModelRow& row : aRows) {
      std::vector<std::uint8_t> rec = Record(row);
      const std::string content = aBlob ? aBlob(row.Id) : std::string();
      const std::int64_t lenPos = s.Size();
      const std::int64_t len = recLen + (content.empty() ? 0 : 4 + static_cast<std::int64_t>(content.size()));
      s.SetSize(lenPos + 4 + len);
      nxPutCardinal(s.Memory() + lenPos, static_cast<std::uint32_t>(len));
      if (!content.empty()) {
        std::int64_t offset = lenPos + 4 + recLen;
        Fields()->SetRecordField(4, rec.data(), &offset);
        nxPutCardinal(s.Memory() + offset, static_cast<std::uint32_t>(content.size()));
        std::memcpy(s.Memory() + offset + 4, content.data(), content.size());
      }
      std::memcpy(s.Memory() + lenPos + 4, rec.data(), static_cast<std::size_t>(recLen));
    }
    s.SetPosition(0);
    return Cursor->RecordInsertBatch(s);
  }
  TnxErrorCode SeekId(std::int32_t aId) {
    TnxErrorCode r = Cursor->SwitchToIndex("ById", 0, false);
    if (r != 0) return r;
    auto key = Record({aId, {}, {}, ""});
    r = Cursor->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    if (r != 0) return r;
    return Cursor->RecordGetNext(nxltNoLock, nullptr);
  }
  TTempFolder Folder;
  TEngine E;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxServerTableCursor* Cursor = nullptr;
};

// The rows a model holds, in Id order.
std::vector<TModelRow> Sorted(const std::map<std::int32_t, TModelRow>& aModel) {
  std::vector<TModelRow> v;
  for (auto& [id, r] : aModel) v.push_back(r);
  return v;
}

bool Violates(const std::map<std::int32_t, TModelRow>& aModel, const TModelRow& aRow, std::int32_t aIgnoreId) {
  for (auto& [id, r] : aModel) {
    if (id == aIgnoreId) continue;
    if (id == aRow.Id) return true;
    if (aRow.Code && r.Code == aRow.Code) return true;
  }
  return false;
}

TEST_F(TableCursor, RandomRunAgainstModel) {
  std::mt19937 rng(20240611);
  std::map<std::int32_t, TModelRow> model;
  auto rnd = [&](int aLo, int aHi) { return std::uniform_int_distribution<int>(aLo, aHi)(rng); };
  auto randomRow = [&](std::int32_t aId) {
    TModelRow m;
    m.Id = aId;
    if (rnd(0, 4)) m.Grp = rnd(0, 9);
    if (rnd(0, 2) == 0) m.Code = rnd(0, 400);
    if (rnd(0, 3)) m.Name = "n" + std::to_string(rnd(0, 50));
    return m;
  };
  auto check = [&](int aStep) {
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
    ASSERT_EQ(ReadAll(Cursor), Sorted(model)) << "step " << aStep;
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    ASSERT_EQ(count, model.size());
  };
  const int steps = 3000;
  for (int step = 0; step < steps; ++step) {
    int op = rnd(0, 99);
    if (op < 35) {
      TModelRow m = randomRow(rnd(0, 300));
      auto rec = Record(m);
      TnxErrorCode r = Cursor->RecordInsert(nxltNoLock, rec.data());
      bool bad = Violates(model, m, -1);
      ASSERT_EQ(r, bad ? DBIERR_KEYVIOL : 0u) << "step " << step << " " << LastMessage();
      if (!bad) model[m.Id] = m;
    } else if (op < 55 && !model.empty()) {
      auto it = std::next(model.begin(), rnd(0, static_cast<int>(model.size()) - 1));
      ASSERT_EQ(SeekId(it->first), 0u);
      TModelRow m = randomRow(rnd(0, 3) == 0 ? rnd(0, 300) : it->first);
      auto rec = Record(m);
      TnxErrorCode r = Cursor->RecordModify(rec.data(), true);
      bool bad = Violates(model, m, it->first);
      ASSERT_EQ(r, bad ? DBIERR_KEYVIOL : 0u) << "step " << step << " " << LastMessage();
      if (!bad) {
        model.erase(it);
        model[m.Id] = m;
      }
    } else if (op < 70 && !model.empty()) {
      auto it = std::next(model.begin(), rnd(0, static_cast<int>(model.size()) - 1));
      ASSERT_EQ(SeekId(it->first), 0u);
      ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
      std::int32_t gone = it->first;
      model.erase(it);
      // The cursor stands where the record was: the next read gives the following key.
      std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
      auto next = model.upper_bound(gone);
      TnxErrorCode r = Cursor->RecordGetNext(nxltNoLock, buf.data());
      if (next == model.end()) ASSERT_EQ(r, DBIERR_EOF);
      else {
        ASSERT_EQ(r, 0u);
        ASSERT_EQ(Row(buf.data()).Id, next->first) << "step " << step;
      }
    } else if (op < 78) {
      // A range on the primary key, bounds inclusive or not.
      std::int32_t a = rnd(0, 300), b = rnd(0, 300);
      if (a > b) std::swap(a, b);
      bool ia = rnd(0, 1), ib = rnd(0, 1);
      ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
      auto ka = Record({a, {}, {}, ""}), kb = Record({b, {}, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, ka.data(), ia, 1, 0, false, kb.data(), ib), 0u);
      std::vector<TModelRow> want;
      for (auto& [id, r] : model)
        if ((id > a || (id == a && ia)) && (id < b || (id == b && ib))) want.push_back(r);
      ASSERT_EQ(ReadAll(Cursor), want) << "step " << step;
      std::vector<TModelRow> back = ReadAll(Cursor, true, true);
      std::reverse(back.begin(), back.end());
      ASSERT_EQ(back, want);
      std::uint32_t count = 0;
      ASSERT_EQ(Cursor->GetRecordCountEx(rcoRangedKeyCount, count, false), 0u);
      ASSERT_EQ(count, want.size());
      ASSERT_EQ(Cursor->RangeReset(), 0u);
    } else if (op < 86) {
      // Key seeks with each search action; the next read gives the record the model names.
      static const TnxSearchKeyAction actions[] = {skaEqualFirst, skaGreaterEqual, skaGreater,
                                                   skaEqualLast, skaSmallerEqual, skaSmaller};
      TnxSearchKeyAction act = actions[rnd(0, 5)];
      std::int32_t k = rnd(0, 300);
      ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
      auto key = Record({k, {}, {}, ""});
      TnxErrorCode r = Cursor->SetToKey(act, 1, 0, false, key.data());
      std::optional<std::int32_t> want;
      bool forward = act == skaEqualFirst || act == skaGreaterEqual || act == skaGreater;
      switch (act) {
        case skaEqualFirst:
        case skaEqualLast:
          if (model.count(k)) want = k;
          break;
        case skaGreaterEqual:
        case skaGreater: {
          auto it = act == skaGreater ? model.upper_bound(k) : model.lower_bound(k);
          if (it != model.end()) want = it->first;
          break;
        }
        default: {
          auto it = act == skaSmaller ? model.lower_bound(k) : model.upper_bound(k);
          if (it != model.begin()) want = std::prev(it)->first;
          break;
        }
      }
      bool equal = act == skaEqualFirst || act == skaEqualLast;
      if (equal && !want) {
        ASSERT_EQ(r, DBIERR_RECNOTFOUND);
        continue;
      }
      ASSERT_EQ(r, 0u) << "step " << step;
      std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
      r = forward ? Cursor->RecordGetNext(nxltNoLock, buf.data()) : Cursor->RecordGetPrior(nxltNoLock, buf.data());
      if (!want) {
        ASSERT_EQ(r, forward ? DBIERR_EOF : DBIERR_BOF) << "step " << step << " key " << k;
      } else {
        ASSERT_EQ(r, 0u) << "step " << step;
        ASSERT_EQ(Row(buf.data()).Id, *want) << "step " << step << " action " << int(act) << " key " << k;
      }
    } else if (op < 90 && !model.empty()) {
      // Bookmarks: taken on a record, the cursor moves away, the bookmark brings it back.
      const char* indices[] = {"ById", "ByGrp", "ByName"};
      ASSERT_EQ(Cursor->SwitchToIndex(indices[rnd(0, 2)], 0, false), 0u);
      int n = rnd(1, static_cast<int>(model.size()));
      std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
      Cursor->SetToBegin();
      for (int i = 0; i < n; ++i) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      std::uint32_t size = 0;
      ASSERT_EQ(Cursor->sbcGetBookmarkSize(size), 0u);
      std::vector<std::uint8_t> bm(size);
      ASSERT_EQ(Cursor->GetBookmark(bm.data(), size), 0u);
      std::int32_t id = Row(buf.data()).Id;
      Cursor->SetToEnd();
      ASSERT_EQ(Cursor->SetToBookmark(bm.data(), size), 0u);
      ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
      ASSERT_EQ(Row(buf.data()).Id, id);
      // A damaged bookmark is refused before use.
      bm[bm.size() - 1] ^= 0x5A;
      ASSERT_NE(Cursor->SetToBookmark(bm.data(), size), 0u);
    } else if (op < 94) {
      // Other orders hold the same rows; ByCodeSet only those with a code.
      ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
      std::vector<TModelRow> rows = ReadAll(Cursor);
      ASSERT_EQ(rows.size(), model.size());
      for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LE(rows[i - 1].Grp.value_or(-1), rows[i].Grp.value_or(-1));
      ASSERT_EQ(Cursor->SwitchToIndex("ByCodeSet", 0, false), 0u);
      rows = ReadAll(Cursor);
      std::size_t withCode = std::count_if(model.begin(), model.end(), [](auto& p) { return p.second.Code.has_value(); });
      ASSERT_EQ(rows.size(), withCode);
      ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
      rows = ReadAll(Cursor);
      std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.Id < b.Id; });
      ASSERT_EQ(rows, Sorted(model));
    } else {
      // A transaction of several writes rolled back leaves the model as it was.
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
      for (int i = 0; i < 5; ++i) {
        auto rec = Record(randomRow(rnd(0, 300)));
        Cursor->RecordInsert(nxltNoLock, rec.data());
      }
      if (!model.empty()) {
        ASSERT_EQ(SeekId(model.begin()->first), 0u);
        ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u);
      }
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    }
    if (step % 25 == 0) check(step);
  }
  check(steps);
}

// A forward read keeps what it read ahead only while nothing changed: every change another
// cursor, another session or the reader's own transaction makes ahead of a reader in the middle
// of its run shows in the reader's next records.
TEST_F(TableCursor, ChangesAheadOfAForwardReadShowInItsNextRecords) {
  enum TChange { chDelete, chModify, chInsert };
  enum TWriter { wSameSession, wOtherSession, wOwnTransaction };
  struct TCase {
    const char* Name;
    TChange Change;
    TWriter Writer;
  };
  const TCase cases[] = {
      {"delete by another cursor of the session", chDelete, wSameSession},
      {"modify by another session", chModify, wOtherSession},
      {"insert by another session", chInsert, wOtherSession},
      {"delete in the reader's own transaction", chDelete, wOwnTransaction},
      {"modify in the reader's own transaction", chModify, wOwnTransaction},
      {"insert by another cursor of the session", chInsert, wSameSession},
  };
  std::map<std::int32_t, TModelRow> model;
  ASSERT_NO_FATAL_FAILURE(InsertNumbered(10, 600, 10, model));
  TnxServerSession* otherSession = E.Session();
  TnxServerDatabase* otherDb = E.Database(otherSession, Folder.Path);
  TnxAbstractCursor* other = nullptr;
  ASSERT_EQ(otherDb->CursorOpen(other, "Trees", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
  TnxServerTableCursor* mine = Open();
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  std::int32_t nextNewId = 605;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The reader goes a few records in, far enough to have read ahead.
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << LastMessage();
    const std::int32_t at = Row(buf.data()).Id;
    auto after = model.upper_bound(at);
    ASSERT_NE(after, model.end());
    const std::int32_t target = std::next(after)->first;  // the second record ahead
    TnxAbstractCursor* w = c.Writer == wOtherSession ? other : static_cast<TnxAbstractCursor*>(mine);
    if (c.Writer == wOwnTransaction) {
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    }
    std::map<std::int32_t, TModelRow> changed = model;
    ASSERT_EQ(w->SwitchToIndex("ById", 0, false), 0u);
    if (c.Change == chInsert) {
      TModelRow row{target - 5, 1, nextNewId * 2, "new"};
      ++nextNewId;
      auto r = Record(row);
      ASSERT_EQ(w->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
      changed[row.Id] = row;
    } else {
      auto key = Record({target, {}, {}, ""});
      ASSERT_EQ(w->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u) << LastMessage();
      ASSERT_EQ(w->RecordGetNext(nxltNoLock, buf.data()), 0u) << LastMessage();
      if (c.Change == chDelete) {
        ASSERT_EQ(w->RecordDelete(nullptr), 0u) << LastMessage();
        changed.erase(target);
      } else {
        TModelRow row = model[target];
        row.Name = "changed";
        auto r = Record(row);
        ASSERT_EQ(w->RecordModify(r.data(), true), 0u) << LastMessage();
        changed[target] = row;
      }
    }
    std::vector<TModelRow> expected;
    for (auto it = changed.upper_bound(at); it != changed.end(); ++it) expected.push_back(it->second);
    EXPECT_EQ(ReadAll(Cursor, false), expected);
    if (c.Writer == wOwnTransaction) {
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
      // Outside the transaction again the reader sees the table as it was.
      std::vector<TModelRow> before;
      for (auto it = model.upper_bound(at); it != model.end(); ++it) before.push_back(it->second);
      ASSERT_EQ(Cursor->SetToBegin(), 0u);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      EXPECT_EQ(ReadAll(Cursor, false), before);
    } else {
      model = changed;
    }
  }
  TnxAbstractServerObject::Free(mine);
  TnxAbstractServerObject::Free(other);
  TnxAbstractServerObject::Close(otherSession);
}

// In record order a forward read outside a transaction is served from runs of the records that
// follow in storage order. It gives what ordinary steps (those of a transaction) give: over freed
// slots and an emptied block, with changes made ahead of a reader in the middle of a run, and
// after a rollback of such changes.
TEST_F(TableCursor, RecordOrderRunsGiveTheRecordsOfOrdinarySteps) {
  for (std::int32_t id = 1; id <= 400; ++id) {
    auto r = Record({id, id % 7, id * 3, "r" + std::to_string(id)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
  }
  TnxServerTableCursor* mine = Open();
  ASSERT_EQ(mine->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto change = [&](std::int32_t aId, bool aDelete) {
    auto key = Record({aId, {}, {}, ""});
    ASSERT_EQ(mine->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u) << LastMessage();
    ASSERT_EQ(mine->RecordGetNext(nxltNoLock, buf.data()), 0u) << LastMessage();
    if (aDelete) {
      ASSERT_EQ(mine->RecordDelete(nullptr), 0u) << LastMessage();
    } else {
      TModelRow row = Row(buf.data());
      row.Name = "changed";
      auto r = Record(row);
      ASSERT_EQ(mine->RecordModify(r.data(), true), 0u) << LastMessage();
    }
  };
  for (std::int32_t id = 1; id <= 400; ++id)
    if (id % 6 == 0 || (id >= 100 && id < 180)) change(id, true);
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  auto stepwise = [&] {
    EXPECT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    std::vector<TModelRow> rows = ReadAll(Cursor);
    EXPECT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    return rows;
  };
  std::vector<TModelRow> all = stepwise();
  ASSERT_EQ(all.size(), 400u - 66u - 67u);
  EXPECT_EQ(ReadAll(Cursor), all);

  enum TChange { chDelete, chModify, chDeleteAndInsert, chRolledBack };
  const std::pair<const char*, TChange> cases[] = {{"delete ahead", chDelete},
                                                   {"modify ahead", chModify},
                                                   {"insert into a slot freed ahead", chDeleteAndInsert},
                                                   {"delete ahead rolled back", chRolledBack}};
  constexpr std::size_t kRead = 20;
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    for (std::size_t i = 0; i < kRead; ++i) {
      ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << LastMessage();
      ASSERT_EQ(Row(buf.data()), all[i]);
    }
    const std::int32_t ahead = all[kRead + 2].Id;
    if (kind == chRolledBack) {
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    }
    change(ahead, kind != chModify);
    if (kind == chDeleteAndInsert) {
      auto r = Record({1000 + ahead, 1, 1, "new"});
      ASSERT_EQ(mine->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
    }
    if (kind == chRolledBack) {
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    }
    std::vector<TModelRow> rest = ReadAll(Cursor, false);
    std::vector<TModelRow> now = stepwise();
    ASSERT_GT(now.size(), kRead);
    ASSERT_EQ(std::vector<TModelRow>(now.begin(), now.begin() + kRead), std::vector<TModelRow>(all.begin(), all.begin() + kRead));
    EXPECT_EQ(rest, std::vector<TModelRow>(now.begin() + kRead, now.end()));
    if (kind == chRolledBack) EXPECT_EQ(now, all);
    else EXPECT_NE(now, all);
    all = now;
  }
  TnxAbstractServerObject::Free(mine);
}

// Runs read in stored order hand the records and numbers the cursor's walk without an index hands,
// in its order, whatever their length: over places freed at the start, in the middle and at the
// end. A cursor on an index, or given too little room per record, leaves the walk to sbcIterate.
TEST_F(TableCursor, StoredRunsHandWhatTheWalkHands) {
  for (std::int32_t id = 1; id <= 300; ++id) {
    auto r = Record({id, id % 5, id * 3, "r" + std::to_string(id)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  using TSeen = std::vector<std::pair<std::int64_t, TModelRow>>;
  auto walk = [&] {
    TSeen seen;
    Cursor->sbcIterate(
        nullptr, nullptr,
        [&](void*, std::int64_t aRef, std::uint8_t* aRecord) {
          seen.emplace_back(aRef, Row(aRecord));
          return rirContinue;
        },
        false, nullptr);
    return seen;
  };
  const TSeen all = walk();
  ASSERT_EQ(all.size(), 300u);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (const auto& [ref, row] : all)
    if (row.Id <= 3 || row.Id % 4 == 0 || (row.Id >= 100 && row.Id < 170) || row.Id >= 290) {
      ASSERT_EQ(Cursor->sacRecordDeleteAt(ref), 0u) << LastMessage();
    }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  const TSeen expected = walk();
  ASSERT_EQ(expected.size(), 162u);

  const std::size_t length = static_cast<std::size_t>(Fields()->RecordLength());
  for (const std::int32_t most : {1, 7, 64, 1000}) {
    SCOPED_TRACE(most);
    std::vector<std::int64_t> refs(static_cast<std::size_t>(most));
    std::vector<std::uint8_t> records(static_cast<std::size_t>(most) * length);
    TSeen got;
    std::int64_t after = 0;
    for (int runs = 0; runs < 1000; ++runs) {
      const std::int32_t n = Cursor->sbcReadStoredRun(after, refs.data(), records.data(), length, most);
      ASSERT_GE(n, 0);
      for (std::int32_t i = 0; i < n; ++i) got.emplace_back(refs[i], Row(records.data() + i * length));
      if (n < most) break;
      after = refs[static_cast<std::size_t>(most) - 1];
    }
    EXPECT_EQ(got, expected);
  }
  std::vector<std::int64_t> refs(4);
  std::vector<std::uint8_t> records(4 * length);
  EXPECT_EQ(Cursor->sbcReadStoredRun(0, refs.data(), records.data(), length, 0), 0);
  EXPECT_EQ(Cursor->sbcReadStoredRun(0, refs.data(), records.data(), length - 1, 4), -1);
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  EXPECT_EQ(Cursor->sbcReadStoredRun(0, refs.data(), records.data(), length, 4), -1);
}

// A batch read hands out what the cursor read ahead in runs, not a step per record: whatever
// the batch sizes, with single steps between batches, a range that ends inside a run and
// changes by another cursor between two batches, the batches hold exactly what single steps
// would read.
TEST_F(TableCursor, BatchReadsHoldWhatSingleStepsWouldRead) {
  std::map<std::int32_t, TModelRow> model;
  ASSERT_NO_FATAL_FAILURE(InsertNumbered(1, 600, 1, model));
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  // One batch of at most aMax records (0: as many as the cutoff lets in); its status and rows.
  auto batch = [&](std::int32_t aMax, std::vector<TModelRow>& aRows) {
    std::int64_t end = 0, size = 0;
    const auto got = ReadBatch(aMax, aRows, &end, &size);
    EXPECT_LE(end, size);  // a batch that met the end keeps the empty length slot it had made
    return got;
  };
  auto ids = [](const std::vector<TModelRow>& aRows) {
    std::vector<std::int32_t> v;
    for (const TModelRow& r : aRows) v.push_back(r.Id);
    return v;
  };
  auto span = [](std::int32_t aFrom, std::int32_t aTo) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = aFrom; i <= aTo; ++i) v.push_back(i);
    return v;
  };
  std::vector<TModelRow> all;
  for (auto& [id, row] : model) all.push_back(row);

  for (std::int32_t size : {1, 3, 8, 127, 128, 129, 300, 0}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    std::vector<TModelRow> rows;
    for (int guard = 0; guard < 1000; ++guard) {
      auto [status, n] = batch(size, rows);
      if (size > 0) {
        ASSERT_LE(n, size);
      }
      if (status != 0) {
        EXPECT_EQ(status, DBIERR_EOF);
        break;
      }
      ASSERT_GT(n, 0);
    }
    EXPECT_EQ(rows, all);
  }

  // In record order the cursor reads ahead runs of its own (no index paths): batches, with single
  // steps between them, still give every record once, in storage order (here that of insertion).
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  for (std::int32_t size : {1, 8, 129, 0}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    std::vector<TModelRow> rows;
    std::vector<std::uint8_t> one(static_cast<std::size_t>(Fields()->RecordLength()));
    for (int guard = 0; guard < 2000; ++guard) {
      auto [status, n] = batch(size, rows);
      if (status != 0) {
        EXPECT_EQ(status, DBIERR_EOF);
        break;
      }
      ASSERT_GT(n, 0);
      const TnxErrorCode step = Cursor->RecordGetNext(nxltNoLock, one.data());
      if (step == DBIERR_EOF) break;
      ASSERT_EQ(step, 0u) << LastMessage();
      rows.push_back(Row(one.data()));
    }
    EXPECT_EQ(rows, all);
  }
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);

  // Single steps and batches in turn take up where the other left off.
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  std::vector<TModelRow> rows;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
    rows.push_back(Row(buf.data()));
  }
  batch(10, rows);
  ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
  rows.push_back(Row(buf.data()));
  batch(5, rows);
  EXPECT_EQ(ids(rows), span(1, 19));

  // A range that ends inside what was read ahead: the batches stop at its end, inclusive or not.
  for (bool inclusive : {true, false}) {
    SCOPED_TRACE(inclusive);
    auto low = Record({50, {}, {}, ""});
    auto high = Record({333, {}, {}, ""});
    ASSERT_EQ(Cursor->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), inclusive), 0u);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    rows.clear();
    for (int guard = 0; guard < 100; ++guard) {
      if (batch(37, rows).first != 0) break;
    }
    EXPECT_EQ(ids(rows), span(50, inclusive ? 333 : 332));
    ASSERT_EQ(Cursor->RangeReset(), 0u);
  }

  // Changes by another cursor between two batches show in the next one.
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  rows.clear();
  batch(20, rows);
  TnxServerTableCursor* other = Open();
  ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
  auto key = Record({22, {}, {}, ""});
  ASSERT_EQ(other->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
  ASSERT_EQ(other->RecordGetNext(nxltNoLock, buf.data()), 0u);
  ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
  TModelRow changed = model[25];
  changed.Name = "changed";
  key = Record({25, {}, {}, ""});
  ASSERT_EQ(other->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
  ASSERT_EQ(other->RecordGetNext(nxltNoLock, buf.data()), 0u);
  auto r = Record(changed);
  ASSERT_EQ(other->RecordModify(r.data(), true), 0u) << LastMessage();
  TnxAbstractServerObject::Free(other);
  std::vector<TModelRow> next;
  batch(5, next);
  ASSERT_EQ(next.size(), 5u);
  EXPECT_EQ(ids(next), (std::vector<std::int32_t>{21, 23, 24, 25, 26}));
  EXPECT_EQ(next[3], changed);
}

// A filtered batch hands out the records read ahead that pass the filter together: whatever the
// batch sizes, with long stretches passing nothing, single steps between batches, a range ending
// inside what was read ahead, a filter changed between batches and changes by another cursor
// between two batches, the batches hold exactly what filtered single steps would read.
TEST_F(TableCursor, FilteredBatchesHoldWhatFilteredStepsWouldRead) {
  std::map<std::int32_t, TModelRow> model;
  ASSERT_NO_FATAL_FAILURE(InsertNumbered(1, 600, 1, model));
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  auto batch = [&](std::int32_t aMax, std::vector<std::int32_t>& aIds) {
    std::vector<TModelRow> rows;
    const auto got = ReadBatch(aMax, rows);
    for (const TModelRow& r : rows) aIds.push_back(r.Id);
    return got;
  };
  // The filter passes the ids its set holds; the set and the id's place are the filter's cookie.
  struct TPassing {
    std::set<std::int32_t> Ids;
    std::int32_t Offset = 0;
  } cookie;
  cookie.Offset = Fields()->FieldDescriptor(0)->Offset();
  std::set<std::int32_t>& passing = cookie.Ids;
  TnxFilterID fid = 0;
  const auto filter = [](void* aCookie, const std::uint8_t* aRec) {
    const auto* c = static_cast<const TPassing*>(aCookie);
    std::int32_t id = 0;
    std::memcpy(&id, aRec + c->Offset, 4);
    return c->Ids.count(id) > 0;
  };
  ASSERT_EQ(Cursor->FilterAddCallback(&cookie, filter, fid), 0u);
  ASSERT_EQ(Cursor->FilterActivate(fid), 0u);
  // What filtered single steps read from the start, and what batches of a size read.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto stepped = [&] {
    std::vector<std::int32_t> ids;
    EXPECT_EQ(Cursor->SetToBegin(), 0u);
    while (Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0) ids.push_back(Row(buf.data()).Id);
    return ids;
  };
  auto batched = [&](std::int32_t aSize) {
    std::vector<std::int32_t> ids;
    EXPECT_EQ(Cursor->SetToBegin(), 0u);
    for (int guard = 0; guard < 1000; ++guard) {
      auto [status, n] = batch(aSize, ids);
      if (status != 0) {
        EXPECT_EQ(status, DBIERR_EOF);
        break;
      }
      EXPECT_GT(n, 0);
      if (n == 0) break;
    }
    return ids;
  };
  const std::vector<std::function<bool(std::int32_t)>> sets = {
      [](std::int32_t i) { return i % 7 == 3; },
      [](std::int32_t i) { return i % 2 == 0; },
      [](std::int32_t i) { return i == 1 || i == 600 || (i > 200 && i < 205); },
      [](std::int32_t i) { return i > 590; },
      [](std::int32_t) { return false; },
  };
  for (std::size_t k = 0; k < sets.size(); ++k) {
    passing.clear();
    for (std::int32_t id = 1; id <= 600; ++id)
      if (sets[k](id)) passing.insert(id);
    const std::vector<std::int32_t> want(passing.begin(), passing.end());
    ASSERT_EQ(stepped(), want) << k;
    for (std::int32_t size : {1, 3, 8, 127, 129, 0}) EXPECT_EQ(batched(size), want) << k << " size " << size;
    // The filtered count agrees, wherever the cursor stood (a count is kept while the filters
    // and the content stay: the set changed behind the filter's back, the filter is made anew).
    std::uint32_t counted = 0;
    ASSERT_EQ(Cursor->GetRecordCount(counted, false), 0u) << LastMessage();
    EXPECT_EQ(counted, want.size()) << k;
    ASSERT_EQ(Cursor->FilterRemove(fid), 0u);
    ASSERT_EQ(Cursor->FilterAddCallback(&cookie, filter, fid), 0u);
    ASSERT_EQ(Cursor->FilterActivate(fid), 0u);
  }

  // Steps and batches in turn take up where the other left off.
  passing.clear();
  for (std::int32_t id = 3; id <= 600; id += 3) passing.insert(id);
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  std::vector<std::int32_t> ids;
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
    ids.push_back(Row(buf.data()).Id);
    batch(5, ids);
  }
  std::vector<std::int32_t> want;
  for (std::int32_t id = 3; id <= 72; id += 3) want.push_back(id);
  EXPECT_EQ(ids, want);
  // The filter changed between two batches: the next one takes the new filter.
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  ids.clear();
  batch(4, ids);
  passing.clear();
  for (std::int32_t id = 1; id <= 600; id += 5) passing.insert(id);
  batch(4, ids);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 6, 9, 12, 16, 21, 26, 31}));

  // A range that ends inside what was read ahead: the batches stop at its end.
  passing.clear();
  for (std::int32_t id = 1; id <= 600; id += 2) passing.insert(id);
  for (bool inclusive : {true, false}) {
    auto low = Record({50, {}, {}, ""});
    auto high = Record({333, {}, {}, ""});
    ASSERT_EQ(Cursor->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), inclusive), 0u);
    want.clear();
    for (std::int32_t id = 51; id <= (inclusive ? 333 : 332); id += 2) want.push_back(id);
    EXPECT_EQ(batched(37), want) << inclusive;
    ASSERT_EQ(Cursor->RangeReset(), 0u);
  }

  // Changes by another cursor between two batches show in the next one.
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  ids.clear();
  batch(10, ids);  // 1 .. 19
  TnxServerTableCursor* other = Open();
  ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
  auto key = Record({23, {}, {}, ""});
  ASSERT_EQ(other->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
  ASSERT_EQ(other->RecordGetNext(nxltNoLock, buf.data()), 0u);
  ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
  TnxAbstractServerObject::Free(other);
  batch(3, ids);
  EXPECT_EQ(std::vector<std::int32_t>(ids.end() - 3, ids.end()), (std::vector<std::int32_t>{21, 25, 27}));
  ASSERT_EQ(Cursor->FilterRemove(fid), 0u);
}

// What a forward read reads ahead stops at the range's end: every end, inclusive or not, wherever
// it falls in the runs read ahead (their first key, their last, inside, on the ordinary step
// between them), on unique keys, on runs of equal keys and on partial keys, gives the rows an
// ordinary walk gives; past the end the cursor stays at its end, reads the same rows backwards,
// and the next range starts afresh.
TEST_F(TableCursor, ReadAheadEndsWhereTheRangeEnds) {
  std::vector<TModelRow> model;
  for (std::int32_t id = 1; id <= 600; ++id) {
    TModelRow row{id, id % 7, id * 2, "r" + std::to_string(id)};
    auto r = Record(row);
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
    model.push_back(row);
  }
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto ids = [](std::vector<TModelRow> aRows, bool aSort) {
    std::vector<std::int32_t> v;
    for (const TModelRow& r : aRows) v.push_back(r.Id);
    if (aSort) std::sort(v.begin(), v.end());
    return v;
  };
  auto expected = [&](const std::function<bool(const TModelRow&)>& aIn) {
    std::vector<std::int32_t> v;
    for (const TModelRow& r : model)
      if (aIn(r)) v.push_back(r.Id);
    return v;
  };
  // Reads the range forwards to its end (twice: the end stays), then backwards from there.
  auto check = [&](const std::vector<std::int32_t>& aWant, bool aInKeyOrder) {
    std::vector<TModelRow> fwd = ReadAll(Cursor);
    EXPECT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), DBIERR_EOF);
    EXPECT_EQ(ids(fwd, !aInKeyOrder), aWant);
    std::vector<TModelRow> back = ReadAll(Cursor, false, true);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, fwd);
  };

  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  auto one = Record({1, {}, {}, ""});
  for (std::int32_t end = 1; end <= 80; ++end) {
    for (bool inclusive : {true, false}) {
      SCOPED_TRACE(testing::Message() << "end " << end << (inclusive ? " inclusive" : " exclusive"));
      auto high = Record({end, {}, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, one.data(), true, 1, 0, false, high.data(), inclusive), 0u);
      const std::vector<std::int32_t> want = expected([&](const TModelRow& r) { return inclusive ? r.Id <= end : r.Id < end; });
      check(want, true);
      // The range dropped while the cursor stands on its last row: the reading goes on past the
      // old end, with the records of the rows there (not those some earlier read left behind).
      ASSERT_EQ(SeekId(300), 0u);
      for (int i = 0; i < 30; ++i) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, one.data(), true, 1, 0, false, high.data(), inclusive), 0u);
      ASSERT_EQ(Cursor->SetToBegin(), 0u);
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      ASSERT_EQ(Cursor->RangeReset(), 0u);
      std::vector<std::int32_t> after;
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
        after.push_back(Row(buf.data()).Id);
      }
      const std::int32_t last = static_cast<std::int32_t>(want.size());
      EXPECT_EQ(after, (std::vector<std::int32_t>{last + 1, last + 2, last + 3}));
      // Right after the end, the next range (a look-up of the next value) reads its own rows.
      auto from = Record({end + 1, {}, {}, ""});
      auto to = Record({end + 3, {}, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, from.data(), true, 1, 0, false, to.data(), true), 0u);
      ASSERT_EQ(Cursor->SetToBegin(), 0u);
      std::vector<TModelRow> next = ReadAll(Cursor, false);
      EXPECT_EQ(ids(next, false), (std::vector<std::int32_t>{end + 1, end + 2, end + 3}));
    }
  }

  // Runs of equal keys: the end falls inside a run of the same key and between two of them.
  ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
  for (std::int32_t grp = 0; grp < 7; ++grp) {
    for (bool inclusive : {true, false}) {
      SCOPED_TRACE(testing::Message() << "group " << grp << (inclusive ? " inclusive" : " exclusive"));
      auto low = Record({0, 1, {}, ""});
      auto high = Record({0, grp, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), inclusive), 0u);
      check(expected([&](const TModelRow& r) { return *r.Grp >= 1 && (inclusive ? *r.Grp <= grp : *r.Grp < grp); }),
            false);
    }
  }

  // Partial keys: the first two characters of the name decide ("r1", "r10", "r100" all share
  // them), so the end lies far into the index, past many runs and leaves.
  ASSERT_EQ(Cursor->SwitchToIndex("ByName", 0, false), 0u);
  for (bool inclusive : {true, false}) {
    SCOPED_TRACE(inclusive ? "partial inclusive" : "partial exclusive");
    auto low = Record({0, {}, {}, "r1"});
    auto high = Record({0, {}, {}, "r3"});
    ASSERT_EQ(Cursor->RangeSet(0, 2, false, low.data(), true, 0, 2, false, high.data(), inclusive), 0u);
    check(expected([&](const TModelRow& r) {
            const char c = r.Name[1];
            return c >= '1' && (inclusive ? c <= '3' : c < '3');
          }),
          false);
  }
}

// A cursor that closes leaves its read-ahead's paths with the index for the next cursor: what
// they held (keys of another range, of a longer or shorter key, positions of another cursor)
// never shows in the rows a later cursor reads, whether the earlier one closed, left the index
// or still reads beside it.
TEST_F(TableCursor, ReadAheadPathsLeftByOneCursorServeTheNextOnesOwnRows) {
  std::vector<TModelRow> model;
  for (std::int32_t id = 1; id <= 700; ++id) {
    TModelRow row{id, id % 5, id * 3, "p" + std::to_string(id)};
    auto r = Record(row);
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
    model.push_back(row);
  }
  auto byId = [&](std::int32_t aLow, std::int32_t aHigh) {
    std::vector<TModelRow> v;
    for (const TModelRow& r : model)
      if (r.Id >= aLow && r.Id <= aHigh) v.push_back(r);
    return v;
  };
  auto idRange = [&](TnxServerTableCursor* c, std::int32_t aLow, std::int32_t aHigh) {
    auto low = Record({aLow, {}, {}, ""});
    auto high = Record({aHigh, {}, {}, ""});
    EXPECT_EQ(c->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), true), 0u);
    return ReadAll(c);
  };
  // Names in the index's order: "p1", "p10", "p100", ... as texts sort.
  auto byName = [&](const std::string& aPrefix) {
    std::vector<TModelRow> v;
    for (const TModelRow& r : model)
      if (r.Name.compare(0, aPrefix.size(), aPrefix) == 0) v.push_back(r);
    std::sort(v.begin(), v.end(), [](const TModelRow& a, const TModelRow& b) { return a.Name < b.Name; });
    return v;
  };
  auto nameRange = [&](TnxServerTableCursor* c, const std::string& aPrefix) {
    auto key = Record({0, {}, {}, aPrefix});
    const std::int32_t len = static_cast<std::int32_t>(aPrefix.size());
    EXPECT_EQ(c->RangeSet(0, len, false, key.data(), true, 0, len, false, key.data(), true), 0u);
    return ReadAll(c);
  };
  struct TStep {
    std::int32_t Low, High;
    std::string Prefix;
  };
  // Long reads (the read-ahead grows to its most), look-ups of one row and of none, and names.
  const std::vector<TStep> steps = {{1, 700, "p"},   {350, 350, "p35"}, {701, 800, "p7"},
                                    {10, 400, "p2"}, {699, 700, "p1"},  {5, 12, "p6"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TStep& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    // A cursor of its own for each index, closed after its read.
    TnxServerTableCursor* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->SwitchToIndex("ById", 0, false), 0u);
    EXPECT_EQ(idRange(a, s.Low, s.High), byId(s.Low, s.High));
    TnxAbstractServerObject::Free(a);
    TnxServerTableCursor* b = Open();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->SwitchToIndex("ByName", 0, false), 0u);
    EXPECT_EQ(nameRange(b, s.Prefix), byName(s.Prefix));
    // The same cursor leaves the name index for the id index and reads there.
    ASSERT_EQ(b->SwitchToIndex("ById", 0, false), 0u);
    EXPECT_EQ(idRange(b, s.High - 40, s.High), byId(s.High - 40, s.High));
    // Two cursors of one index read in turns while a third opens and closes between them.
    TnxServerTableCursor* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
    auto low = Record({s.Low, {}, {}, ""});
    auto high = Record({700, {}, {}, ""});
    ASSERT_EQ(b->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), true), 0u);
    ASSERT_EQ(c->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), true), 0u);
    ASSERT_EQ(b->SetToBegin(), 0u);
    ASSERT_EQ(c->SetToBegin(), 0u);
    std::vector<TModelRow> fromB, fromC;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
    for (bool bDone = false, cDone = false; !bDone || !cDone;) {
      for (int k = 0; k < 7 && !bDone; ++k) {
        if (b->RecordGetNext(nxltNoLock, buf.data()) != 0) bDone = true;
        else fromB.push_back(Row(buf.data()));
      }
      TnxServerTableCursor* d = Open();
      ASSERT_NE(d, nullptr);
      ASSERT_EQ(d->SwitchToIndex("ById", 0, false), 0u);
      EXPECT_EQ(idRange(d, s.High, s.High), byId(s.High, s.High));
      TnxAbstractServerObject::Free(d);
      for (int k = 0; k < 11 && !cDone; ++k) {
        if (c->RecordGetNext(nxltNoLock, buf.data()) != 0) cDone = true;
        else fromC.push_back(Row(buf.data()));
      }
    }
    EXPECT_EQ(fromB, byId(s.Low, 700));
    EXPECT_EQ(fromC, byId(s.Low, 700));
    TnxAbstractServerObject::Free(c);
    TnxAbstractServerObject::Free(b);
  }
  // The index goes while paths of it are kept; the table reads on through the others.
  EXPECT_EQ(Cursor->stcDropIndex("ByName", 0), 0u) << LastMessage();
  TnxServerTableCursor* e = Open();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SwitchToIndex("ById", 0, false), 0u);
  EXPECT_EQ(idRange(e, 1, 700), byId(1, 700));
  TnxAbstractServerObject::Free(e);
}

// A bound on the reads to come only keeps the cursor from reading ahead past them: a reader that
// reads on past the bound (a WHERE turned rows away) still gets every row, in order.
TEST_F(TableCursor, AReadAheadBoundNeverCutsTheReading) {
  for (std::int32_t id = 1; id <= 300; ++id) {
    auto r = Record({id, id % 7, id * 2, "r" + std::to_string(id)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  for (std::int32_t bound : {0, 1, 2, 8, 9, 10, 11, 25, 26, 27, 299, 300, 301, -1}) {
    SCOPED_TRACE(bound);
    // The first rows, exactly as many as the bound says; then on to the end.
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    Cursor->sbcReadAheadLimit(bound);
    std::vector<std::int32_t> got;
    for (std::int32_t i = 0; i < std::max(bound, 0); ++i) {
      if (Cursor->RecordGetNext(nxltNoLock, buf.data()) != 0) break;
      got.push_back(Row(buf.data()).Id);
    }
    for (const TModelRow& r : ReadAll(Cursor, false)) got.push_back(r.Id);
    std::vector<std::int32_t> all(300);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(got, all);
    // In a range, and in record order.
    auto low = Record({100, {}, {}, ""});
    auto high = Record({120, {}, {}, ""});
    ASSERT_EQ(Cursor->RangeSet(1, 0, false, low.data(), true, 1, 0, false, high.data(), true), 0u);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    Cursor->sbcReadAheadLimit(bound);
    EXPECT_EQ(ReadAll(Cursor, false).size(), 21u);
    ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    Cursor->sbcReadAheadLimit(bound);
    EXPECT_EQ(ReadAll(Cursor, false).size(), 300u);
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  }
}

TEST_F(TableCursor, ARefusedInsertLeavesTheCursorOnTheRecordItStoodOn) {
  // The path an insertion saves for the undo of a refusal is kept by the cursor from one insertion
  // to the next: it must follow the cursor through insertions that moved it and a change of index.
  for (std::int32_t i = 1; i <= 5; ++i) {
    auto rec = Record({i, i % 2, 10 + i, "n"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  std::int32_t next = 100;
  for (const char* index : {"ById", "ByGrp", "ById"}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(Cursor->SwitchToIndex(index, 0, false), 0u);
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
    ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
    const std::int32_t at = Row(buf.data()).Id;
    auto clash = Record({next++, 0, 12, "x"});  // record 2's code
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, clash.data()), DBIERR_KEYVIOL);
    ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
    EXPECT_EQ(Row(buf.data()).Id, at);
    // An insertion that goes in moves the cursor to its record; a refused one after it leaves it there.
    const std::int32_t added = next++;
    auto good = Record({added, 1, 1000 + added, "g"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, good.data()), 0u);
    ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
    ASSERT_EQ(Row(buf.data()).Id, added);
    auto again = Record({added, 0, 5000 + added, "y"});  // the Id just added
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, again.data()), DBIERR_KEYVIOL);
    ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
    EXPECT_EQ(Row(buf.data()).Id, added);
  }
}

TEST_F(TableCursor, ARefusedDeleteLeavesTheCursorOnTheRecordItStoodOn) {
  // A deletion refused after its keys went (here by an extender, told after the record went) is
  // rolled back and the cursor stands where it stood. The cursor keeps the path it saves for that
  // from one deletion to the next: it must be the path of this deletion, not of an earlier one.
  struct TRefuseAfterDelete : TnxBaseEngineExtender {
    using TnxBaseEngineExtender::TnxBaseEngineExtender;
    TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs&) override {
      return aAction == eaRecordDelete && !aBefore && Refuse ? 4321 : 0;
    }
    bool Refuse = false;
  };
  auto* refuse = new TRefuseAfterDelete(nullptr, Cursor, {eaRecordDelete});
  for (std::int32_t i = 1; i <= 8; ++i) {
    auto rec = Record({i, i % 3, 10 + i, "n"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  std::set<std::int32_t> left = {1, 2, 3, 4, 5, 6, 7, 8};
  // (index, how many records to step over from the start, whether the deletion is refused)
  const std::vector<std::tuple<const char*, int, bool>> steps = {
      {"ById", 2, true}, {"ById", 4, true}, {"ById", 1, false}, {"ById", 3, true},
      {"ByGrp", 1, true}, {"ByGrp", 5, true}, {"ByGrp", 2, false}, {"ById", 1, true}};
  std::string current;
  for (const auto& [index, steps_, refused] : steps) {
    SCOPED_TRACE(std::string(index) + " " + std::to_string(steps_) + (refused ? " refused" : " deleted"));
    // The index is switched only where it changes: a switch lets the kept path go.
    if (index != current) {
      ASSERT_EQ(Cursor->SwitchToIndex(index, 0, false), 0u);
    }
    current = index;
    ASSERT_EQ(Cursor->SetToBegin(), 0u);
    for (int k = 0; k < steps_; ++k) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
    const std::int32_t at = Row(buf.data()).Id;
    refuse->Refuse = refused;
    if (refused) {
      ASSERT_EQ(Cursor->RecordDelete(nullptr), 4321u);
      ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u) << LastMessage();
      EXPECT_EQ(Row(buf.data()).Id, at);
      ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      EXPECT_NE(Row(buf.data()).Id, at) << "the cursor goes on from the record it stood on";
    } else {
      ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
      left.erase(at);
    }
    std::set<std::int32_t> ids;
    for (const TModelRow& r : ReadAll(Cursor)) ids.insert(r.Id);
    EXPECT_EQ(ids, left);
  }
}

// Two cursors of one session and transaction: one stands on a record (sought and read, as a
// client deleting by key does), the other changes a record beside it, or that record itself, before
// the first deletes. The deletion goes through the first cursor's path while its leaf is unchanged
// and finds the record again where it changed: it must take exactly the record the cursor stands
// on, or refuse where that record has gone (also when a new record took its slot), and the cursor
// steps on to the record after it. Every Id is the one stood on once a case, so the first and last
// entries of every leaf are among them (where a removal through the path gives way to a descent).
TEST_F(TableCursor, ADeletionTakesTheRecordItStandsOnWhateverAnotherCursorChangedBesideIt) {
  constexpr std::int32_t kN = 700;  // Ids 10, 20 ... 7000: several leaves of each index
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 1; i <= kN; ++i) {
    auto rec = Record({i * 10, i % 7, i * 3, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  std::set<std::int32_t> table;
  for (std::int32_t i = 1; i <= kN; ++i) table.insert(i * 10);
  TnxServerTableCursor* other = Open();
  ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto seek = [&](TnxAbstractCursor* aCursor, std::int32_t aId) -> TnxErrorCode {
    auto key = Record({aId, {}, {}, ""});
    TnxErrorCode r = aCursor->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    if (r == 0) r = aCursor->RecordGetNext(nxltNoLock, buf.data());
    if (r == 0 && Row(buf.data()).Id != aId) r = DBIERR_RECNOTFOUND;
    return r;
  };
  enum TChange { chDeleteAfter, chDeleteBefore, chInsertAfter, chInsertBefore, chModifyAfter, chDeleteIt, chReplaceIt };
  const std::pair<const char*, TChange> cases[] = {
      {"the next record deleted", chDeleteAfter},       {"the record before deleted", chDeleteBefore},
      {"a record inserted after", chInsertAfter},       {"a record inserted before", chInsertBefore},
      {"the next record modified", chModifyAfter},      {"the record itself deleted", chDeleteIt},
      {"the record deleted and its slot taken again", chReplaceIt}};
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    int checked = 0;
    for (std::int32_t at : table) {
      SCOPED_TRACE(at);
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
      std::set<std::int32_t> want = table;
      ASSERT_EQ(seek(Cursor, at), 0u) << LastMessage();
      const std::int32_t neighbour = change == chDeleteBefore ? at - 10 : at + 10;
      if ((change == chDeleteAfter || change == chDeleteBefore) && want.count(neighbour)) {
        ASSERT_EQ(seek(other, neighbour), 0u) << LastMessage();
        ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
        want.erase(neighbour);
      } else if (change == chInsertAfter || change == chInsertBefore) {
        const std::int32_t id = change == chInsertAfter ? at + 5 : at - 5;
        auto rec = Record({id, 1, 100000 + id, "new" + std::to_string(id)});
        ASSERT_EQ(other->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
        want.insert(id);
      } else if (change == chModifyAfter && want.count(neighbour)) {
        ASSERT_EQ(seek(other, neighbour), 0u) << LastMessage();
        auto rec = Record({neighbour, 5, 100000 + neighbour, "changed" + std::to_string(neighbour)});
        ASSERT_EQ(other->RecordModify(rec.data(), true), 0u) << LastMessage();
      } else if (change == chDeleteIt || change == chReplaceIt) {
        ASSERT_EQ(seek(other, at), 0u) << LastMessage();
        ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
        want.erase(at);
        if (change == chReplaceIt) {
          auto rec = Record({at + 5, 1, 100000 + at + 5, "new" + std::to_string(at + 5)});
          ASSERT_EQ(other->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
          want.insert(at + 5);
        }
      }
      const bool gone = change == chDeleteIt || change == chReplaceIt;
      const TnxErrorCode r = Cursor->RecordDelete(nullptr);
      if (gone) {
        EXPECT_NE(r, 0u) << "a record deleted by another cursor is deleted again";
      } else {
        EXPECT_EQ(r, 0u) << LastMessage();
        want.erase(at);
      }
      // The cursor goes on from the place of the record it stood on.
      auto next = want.upper_bound(at);
      const TnxErrorCode n = Cursor->RecordGetNext(nxltNoLock, buf.data());
      if (next == want.end()) {
        EXPECT_EQ(n, DBIERR_EOF);
      } else {
        ASSERT_EQ(n, 0u) << LastMessage();
        EXPECT_EQ(Row(buf.data()).Id, *next);
      }
      // What is left: the neighbours one by one, the count, and now and then every row of two
      // indices (the other indices read back whole after the committed round below).
      for (std::int32_t id : {at - 10, at - 5, at, at + 5, at + 10})
        EXPECT_EQ(seek(other, id) == 0, want.count(id) == 1) << id;
      std::uint32_t count = 0;
      ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
      EXPECT_EQ(count, want.size());
      if (++checked % 97 == 0) {
        std::vector<std::int32_t> ids;
        for (const TModelRow& row : ReadAll(other)) ids.push_back(row.Id);
        EXPECT_EQ(ids, std::vector<std::int32_t>(want.begin(), want.end()));
        ASSERT_EQ(other->SwitchToIndex("ByName", 0, false), 0u);
        EXPECT_EQ(ReadAll(other).size(), want.size());
        ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
        ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
      }
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
      if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
  }
  // Committed: every third record deleted by the cursor standing on it while the other deletes
  // the record after it; then every index reads the rows left and every tree is sound.
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 1; i + 1 <= kN; i += 3) {
    ASSERT_EQ(seek(Cursor, i * 10), 0u) << LastMessage();
    ASSERT_EQ(seek(other, i * 10 + 10), 0u) << LastMessage();
    ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
    table.erase(i * 10);
    table.erase(i * 10 + 10);
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  std::vector<std::int32_t> ids;
  for (const TModelRow& row : ReadAll(Cursor)) ids.push_back(row.Id);
  EXPECT_EQ(ids, std::vector<std::int32_t>(table.begin(), table.end()));
  TnxServerTransContext* ctx = Cursor->TransContext();
  ASSERT_EQ(ctx->stcTransactionStart(false, false, false, false, false), 0u);
  TnxBaseIndicesEngine* indices = Cursor->Table()->IndicesEngine();
  for (std::int32_t i = 0; i < indices->IndexCount(); ++i) {
    auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(indices->Index(i));
    ASSERT_NE(tree, nullptr);
    TBTreeCheckResult c = CheckBTreeStructure(*tree, ctx->Transaction());
    EXPECT_TRUE(c.Ok()) << "index " << i << ": " << c.Text();
    if (i != 5) {
      EXPECT_EQ(c.Entries.size(), table.size()) << "index " << i;
    }
  }
  ctx->stcTransactionRollback();
  TnxAbstractServerObject::Free(other);
}

// A transaction keeps the header block of the table's indices and the data file's header,
// fetched for the first change's counts, for its later changes, across its client's calls. Between two deletions of the
// cursor: another cursor of the transaction inserts and deletes; a nested level changes the
// table and is rolled back, or committed; the transaction is rolled back; other sessions'
// transactions change the table between this session's transactions. After every step each
// index's key count (the header's) is the number of entries its tree holds, and the record
// count and the table's rows are the model's. A header kept into a nested level (its change escaping the level's
// rollback) or past a rollback (a count taken from a copy that went) fails here.
TEST_F(TableCursor, TheHeadersKeptBetweenCallsFollowLevelsCursorsAndOtherTransactions) {
  constexpr std::int32_t kN = 400;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  std::set<std::int32_t> model;
  for (std::int32_t i = 1; i <= kN; ++i) {
    auto rec = Record({i * 10, i % 7, i * 3, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    model.insert(i * 10);
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  TnxServerTableCursor* other = Open();
  TnxServerSession* otherSession = E.Session();
  TnxServerDatabase* otherDb = E.Database(otherSession, Folder.Path);
  TnxAbstractCursor* foreign = nullptr;
  ASSERT_EQ(otherDb->CursorOpen(foreign, "Trees", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
  for (TnxAbstractCursor* c :
       {static_cast<TnxAbstractCursor*>(Cursor), static_cast<TnxAbstractCursor*>(other), foreign})
    ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto erase = [&](TnxAbstractCursor* aCursor, std::int32_t aId) {
    auto key = Record({aId, {}, {}, ""});
    ASSERT_EQ(aCursor->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u) << LastMessage();
    ASSERT_EQ(aCursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << LastMessage();
    ASSERT_EQ(Row(buf.data()).Id, aId);
    ASSERT_EQ(aCursor->RecordDelete(nullptr), 0u) << LastMessage();
  };
  auto add = [&](TnxAbstractCursor* aCursor, std::int32_t aId) {
    auto rec = Record({aId, aId % 7, 100000 + aId, "a" + std::to_string(aId)});
    ASSERT_EQ(aCursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  };
  // Every index's header count against its tree, and the rows against the model, as the
  // transaction now sees them (outside one: in a transaction of their own, rolled back).
  auto check = [&](const std::string& aWhere) {
    SCOPED_TRACE(aWhere);
    TnxServerTransContext* ctx = Cursor->TransContext();
    const bool own = ctx->Transaction() == nullptr;
    if (own) {
      ASSERT_EQ(ctx->stcTransactionStart(false, false, false, false, false), 0u);
    }
    TnxBaseIndicesEngine* indices = Cursor->Table()->IndicesEngine();
    for (std::int32_t i = 0; i < indices->IndexCount(); ++i) {
      auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(indices->Index(i));
      ASSERT_NE(tree, nullptr);
      TBTreeCheckResult c = CheckBTreeStructure(*tree, ctx->Transaction());
      EXPECT_TRUE(c.Ok()) << "index " << i << ": " << c.Text();
      std::uint32_t count = 0;
      tree->GetKeyCount(ctx->Transaction(), count);
      EXPECT_EQ(count, c.Entries.size()) << "index " << i;
    }
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, model.size());
    // The record engine's count, in the data file's header (kept for change like the indices').
    std::uint32_t records = 0;
    Cursor->Table()->RecordEngine()->GetRecordCount(ctx->Transaction(), records);
    EXPECT_EQ(records, model.size());
    std::vector<std::int32_t> ids;
    for (const TModelRow& row : ReadAll(other)) ids.push_back(row.Id);
    EXPECT_EQ(ids, std::vector<std::int32_t>(model.begin(), model.end()));
    ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
    if (own) ctx->stcTransactionRollback();
  };
  const std::set<std::int32_t> committed = model;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  erase(Cursor, 10), erase(Cursor, 20), model.erase(10), model.erase(20);
  // Another cursor of the transaction between two calls of the first.
  add(other, 15), erase(other, 30), model.insert(15), model.erase(30);
  erase(Cursor, 40), model.erase(40);
  check("another cursor of the transaction between the deletions");
  // A nested level that changes the counts and is rolled back.
  std::set<std::int32_t> before = model;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  erase(Cursor, 50), erase(Cursor, 60), add(other, 55), erase(other, 70);
  model.erase(50), model.erase(60), model.insert(55), model.erase(70);
  check("inside the nested level");
  ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
  model = before;
  check("the nested level rolled back");
  erase(Cursor, 50), model.erase(50);
  check("a deletion after the nested level's rollback");
  // A nested level committed into the outer one.
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  erase(Cursor, 80), add(other, 85), model.erase(80), model.insert(85);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  erase(Cursor, 90), model.erase(90);
  check("the nested level committed");
  // The transaction rolled back: the committed counts again.
  ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
  model = committed;
  check("the transaction rolled back");
  // Transactions of this session and of another in turns, each changing the table.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::int32_t base = 1000 + round * 300;
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    erase(Cursor, base), erase(Cursor, base + 10), model.erase(base), model.erase(base + 10);
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
    ASSERT_EQ(otherDb->TransactionStart(false, false), 0u);
    erase(foreign, base + 20), add(foreign, base + 25), model.erase(base + 20), model.insert(base + 25);
    ASSERT_EQ(otherDb->TransactionCommit(), 0u);
    // Without a transaction of the caller: each call commits its own.
    erase(Cursor, base + 30), model.erase(base + 30);
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    erase(Cursor, base + 40), model.erase(base + 40);
    check("inside this session's next transaction");
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  }
  check("the end");
  TnxAbstractServerObject::Free(foreign);
  TnxAbstractServerObject::Free(other);
}

// An extender told of a deletion before it goes changes the table through another cursor of
// the transaction: it deletes the record before the one stood on and inserts one right after it,
// so that the leaf keeps its count and the record stood on moves one slot. The deletion validated
// its path before the extender ran; it must still take exactly its own record (a leaf or block
// kept from the validation would be the one from before the extender's change).
TEST_F(TableCursor, ADeletionTakesItsRecordWhenAnExtenderChangesTheLeafBeforeIt) {
  constexpr std::int32_t kN = 300;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 1; i <= kN; ++i) {
    auto rec = Record({i * 10, i % 7, i * 3, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  TnxServerTableCursor* other = Open();
  ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  auto seek = [&](TnxAbstractCursor* aCursor, std::int32_t aId) -> TnxErrorCode {
    auto key = Record({aId, {}, {}, ""});
    TnxErrorCode r = aCursor->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    if (r == 0) r = aCursor->RecordGetNext(nxltNoLock, buf.data());
    if (r == 0 && Row(buf.data()).Id != aId) r = DBIERR_RECNOTFOUND;
    return r;
  };
  struct TChangeBeforeDelete : TnxBaseEngineExtender {
    using TnxBaseEngineExtender::TnxBaseEngineExtender;
    TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs&) override {
      if (aAction != eaRecordDelete || !aBefore || !Change) return 0;
      auto change = std::move(Change);
      return change();
    }
    std::function<TnxErrorCode()> Change;
  };
  auto* ext = new TChangeBeforeDelete(nullptr, Cursor, {eaRecordDelete});
  int checked = 0;
  for (std::int32_t at = 20; at < kN * 10; at += 30) {
    SCOPED_TRACE(at);
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    ASSERT_EQ(seek(Cursor, at), 0u) << LastMessage();
    ext->Change = [&, at]() -> TnxErrorCode {
      TnxErrorCode r = seek(other, at - 10);
      if (r == 0) r = other->RecordDelete(nullptr);
      auto rec = Record({at + 5, 1, 100000 + at, "new"});
      if (r == 0) r = other->RecordInsert(nxltNoLock, rec.data());
      return r;
    };
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
    EXPECT_FALSE(ext->Change) << "the extender was told";
    for (std::int32_t id : {at - 20, at - 10, at, at + 5, at + 10})
      EXPECT_EQ(seek(other, id) == 0, id >= 10 && id != at && id != at - 10) << id;
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, static_cast<std::uint32_t>(kN - 1));
    if (++checked % 20 == 0) {
      std::set<std::int32_t> want;
      for (std::int32_t i = 1; i <= kN; ++i) want.insert(i * 10);
      want.erase(at);
      want.erase(at - 10);
      want.insert(at + 5);
      std::vector<std::int32_t> ids;
      for (const TModelRow& row : ReadAll(other)) ids.push_back(row.Id);
      EXPECT_EQ(ids, std::vector<std::int32_t>(want.begin(), want.end()));
      ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
    }
    ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  TnxAbstractServerObject::Free(other);
}

TEST_F(TableCursor, ARefusedModifyLeavesTheCursorOnTheRecordItStoodOn) {
  // A modification saves the path for the undo of a refusal in the cursor's kept copy, which the
  // insertions and deletions between use too: a refused one must go back to its own path.
  for (std::int32_t i = 1; i <= 12; ++i) {
    auto rec = Record({i, i % 3, 10 + i, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  std::map<std::int32_t, std::int32_t> codes;
  for (std::int32_t i = 1; i <= 12; ++i) codes[i] = 10 + i;
  std::int32_t fresh = 100;
  for (const char* index : {"ById", "ByGrp", "ByCode", "ById"}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(Cursor->SwitchToIndex(index, 0, false), 0u);
    for (int steps : {3, 1, 6}) {
      SCOPED_TRACE(steps);
      ASSERT_EQ(Cursor->SetToBegin(), 0u);
      for (int k = 0; k < steps; ++k) ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      const TModelRow at = Row(buf.data());
      // The record after it in the index's order, where the cursor goes on after the refusal.
      ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      const std::int32_t after = Row(buf.data()).Id;
      ASSERT_EQ(Cursor->RecordGetPrior(nxltNoLock, buf.data()), 0u);
      ASSERT_EQ(Row(buf.data()).Id, at.Id);
      // Another record's code: refused by the unique code index after the other keys changed.
      const std::int32_t other = at.Id == 1 ? 2 : 1;
      TModelRow clash = at;
      clash.Grp = *at.Grp + 1;
      clash.Code = codes[other];
      auto c = Record(clash);
      ASSERT_EQ(Cursor->RecordModify(c.data(), true), DBIERR_KEYVIOL);
      ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u) << LastMessage();
      EXPECT_EQ(Row(buf.data()), at);
      ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
      EXPECT_EQ(Row(buf.data()).Id, after);
      // A modification that goes through moves the record in the code index; the next refused
      // one stands on that record again.
      ASSERT_EQ(Cursor->RecordGetPrior(nxltNoLock, buf.data()), 0u);
      TModelRow moved = at;
      moved.Code = fresh++;
      auto m = Record(moved);
      ASSERT_EQ(Cursor->RecordModify(m.data(), true), 0u) << LastMessage();
      codes[at.Id] = *moved.Code;
      ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
      ASSERT_EQ(Row(buf.data()), moved);
      auto again = Record(clash);
      ASSERT_EQ(Cursor->RecordModify(again.data(), true), DBIERR_KEYVIOL);
      ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
      EXPECT_EQ(Row(buf.data()), moved);
    }
  }
  std::map<std::int32_t, std::int32_t> stored;
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  for (const TModelRow& r : ReadAll(Cursor)) stored[r.Id] = r.Code.value_or(-1);
  EXPECT_EQ(stored, codes);
}

TEST_F(TableCursor, KeyViolationInCallersTransactionTakesTheRecordBack) {
  auto a = Record({1, 1, 7, "a"});
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, a.data()), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  auto b = Record({2, 1, 7, "b"});  // the code is taken already
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, b.data()), DBIERR_KEYVIOL);
  auto c = Record({3, 1, 8, "c"});
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, c.data()), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  // Physical order sees no trace of the refused record.
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  auto rows = ReadAll(Cursor);
  ASSERT_EQ(rows.size(), 2u);
  std::uint32_t n = 0;
  ASSERT_EQ(Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false), 0u);
  EXPECT_EQ(n, 2u);
}

// A batch refused by its first record in the caller's transaction leaves nothing of that record:
// the record is placed before its keys are refused, and it must go again, as a single insert's
// does, or the caller's commit keeps it without keys (counted and read in record order, found by
// no index). The caller's transaction goes on.
TEST_F(TableCursor, BatchRefusedAtItsFirstRecordLeavesNoTraceInTheCallersTransaction) {
  auto a = Record({1, 1, 7, "a"});
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, a.data()), 0u);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  EXPECT_EQ(InsertBatch({{2, 1, 7, "b"}, {3, 1, 8, "c"}}), DBIERR_KEYVIOL);  // b's code is taken
  EXPECT_EQ(InsertBatch({{1, 2, {}, "d"}}), DBIERR_KEYVIOL);                 // and d's Id
  ASSERT_EQ(InsertBatch({{4, 1, 9, "e"}}), 0u) << LastMessage();
  ASSERT_EQ(Db->TransactionCommit(), 0u) << LastMessage();
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  auto rows = ReadAll(Cursor);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Id, 1);
  EXPECT_EQ(rows[1].Id, 4);
  std::uint32_t n = 0;
  ASSERT_EQ(Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false), 0u);
  EXPECT_EQ(n, 2u);
}

// A table whose only index keys its records by number takes a batch's records in one run and then
// their keys. The sequential index holds exactly the table's records, in number order both ways,
// after batches into a new table, into the free slots deletions left (numbers not ascending), with
// the caller's transaction committed or rolled back; a batch refused in its middle (a required
// value missing) leaves nothing in its own transaction and keeps the caller's from committing.
TEST_F(TableCursor, BatchIntoATableKeyedByNumberOnlyKeepsItsSequentialIndex) {
  TnxDataDictionary d;
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 20, 0, false);
  ASSERT_EQ(Db->TableBuild(false, "Plain", "", &d, tsPersistent, false), 0u) << LastMessage();
  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Plain", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
  Cursor = dynamic_cast<TnxServerTableCursor*>(c);
  ASSERT_NE(Cursor, nullptr);

  std::map<std::int32_t, TModelRow> model;
  std::int32_t next = 0;
  auto rows = [&](int aCount) {
    std::vector<TModelRow> v;
    for (int i = 0; i < aCount; ++i, ++next) v.push_back({next, next % 7, {}, "n" + std::to_string(next % 300)});
    return v;
  };
  auto take = [&](const std::vector<TModelRow>& aRows) {
    for (const TModelRow& r : aRows) model[r.Id] = r;
  };
  auto byId = [](std::vector<TModelRow> v) {
    std::sort(v.begin(), v.end(), [](const TModelRow& a, const TModelRow& b) { return a.Id < b.Id; });
    return v;
  };
  // Through the sequential index forward and backward, and in record order: the model's rows.
  auto check = [&](const std::string& aStep) {
    SCOPED_TRACE(aStep);
    ASSERT_EQ(Cursor->SwitchToIndex("Sequential Access Index", 0, false), 0u) << LastMessage();
    const std::vector<TModelRow> forward = ReadAll(Cursor);
    std::vector<TModelRow> back = ReadAll(Cursor, true, true);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(forward, back);
    ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
    ASSERT_EQ(ReadAll(Cursor), forward);  // number order is record order
    ASSERT_EQ(byId(forward), Sorted(model));
    std::uint32_t n = 0;
    ASSERT_EQ(Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false), 0u);
    ASSERT_EQ(n, model.size());
  };

  // New leaves at the index's right edge: several leaves' worth in one batch.
  std::vector<TModelRow> first = rows(3000);
  ASSERT_EQ(InsertBatch(first), 0u) << LastMessage();
  take(first);
  check("new table");

  // Every fifth record goes: the next batch fills their slots before new blocks.
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  ASSERT_EQ(Cursor->SetToBegin(), 0u);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  for (int i = 0; Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0; ++i) {
    if (i % 5 != 0) continue;
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
    model.erase(Row(buf.data()).Id);
  }
  std::vector<TModelRow> refill = rows(900);
  ASSERT_EQ(InsertBatch(refill), 0u) << LastMessage();
  take(refill);
  check("free slots filled");

  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(InsertBatch(rows(500)), 0u) << LastMessage();
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
  check("rolled back");

  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  std::vector<TModelRow> kept = rows(700);
  ASSERT_EQ(InsertBatch(kept), 0u) << LastMessage();
  ASSERT_EQ(Db->TransactionCommit(), 0u) << LastMessage();
  take(kept);
  check("committed");

  // A record without its required Id in the middle of the batch.
  std::vector<TModelRow> bad = rows(400);
  auto sendWithout = [&](std::size_t aAt) {
    const std::int64_t recLen = Fields()->RecordLength();
    TnxMemoryStream s;
    s.SetSize(8);
    nxPutCardinal(s.Memory(), 0);
    nxPutCardinal(s.Memory() + 4, static_cast<std::uint32_t>(bad.size()));
    for (std::size_t i = 0; i < bad.size(); ++i) {
      std::vector<std::uint8_t> rec = Record(bad[i]);
      if (i == aAt) Fields()->SetRecordFieldNull(0, rec.data(), true);
      const std::int64_t at = s.Size();
      s.SetSize(at + 4 + recLen);
      nxPutCardinal(s.Memory() + at, static_cast<std::uint32_t>(recLen));
      std::memcpy(s.Memory() + at + 4, rec.data(), static_cast<std::size_t>(recLen));
    }
    s.SetPosition(0);
    return Cursor->RecordInsertBatch(s);
  };
  EXPECT_NE(sendWithout(bad.size() / 2), 0u);
  check("refused in its own transaction");
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  EXPECT_NE(sendWithout(bad.size() / 2), 0u);
  EXPECT_EQ(Db->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED);
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
  check("refused in the caller's transaction");
}

// A batch into a table keyed by number only takes its records where they lie in the stream, unless
// one must be written into first or the stream's records are not all of the table's length: an
// automatic number is drawn for every record that comes without one (a given one is kept), and
// a record followed by bytes of its own (as a BLOB's content follows it) does not shift the
// records after it.
TEST_F(TableCursor, BatchIntoATableKeyedByNumberOnlyDrawsNumbersAndSkipsTrailingBytes) {
  auto open = [&](const char* aTable, std::vector<std::pair<const char*, TnxFieldType>> aFields) {
    TnxDataDictionary d;
    for (const auto& [name, type] : aFields) d.FieldsDescriptor()->AddField(name, "", type, 0, 0, false);
    EXPECT_EQ(Db->TableBuild(false, aTable, "", &d, tsPersistent, false), 0u) << LastMessage();
    TnxAbstractCursor* c = nullptr;
    EXPECT_EQ(Db->CursorOpen(c, aTable, "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    return dynamic_cast<TnxServerTableCursor*>(c);
  };
  // Records of two 32-bit fields (the first NULL where aFirst holds no value); aPad[i] bytes of
  // 0xFF follow record i within its length.
  auto send = [&](TnxServerTableCursor* aCursor, const std::vector<std::optional<std::int32_t>>& aFirst,
                  const std::vector<std::int32_t>& aSecond, const std::vector<int>& aPad) {
    TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
    const std::int64_t recLen = f->RecordLength();
    TnxMemoryStream s;
    s.SetSize(8);
    nxPutCardinal(s.Memory() + 4, static_cast<std::uint32_t>(aSecond.size()));
    for (std::size_t i = 0; i < aSecond.size(); ++i) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(recLen));
      f->InitRecord(rec.data());
      if (aFirst[i]) f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(*aFirst[i]));
      f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(aSecond[i]));
      const std::int64_t at = s.Size();
      s.SetSize(at + 4 + recLen + aPad[i]);
      nxPutCardinal(s.Memory() + at, static_cast<std::uint32_t>(recLen + aPad[i]));
      std::memcpy(s.Memory() + at + 4, rec.data(), rec.size());
      std::memset(s.Memory() + at + 4 + recLen, 0xFF, static_cast<std::size_t>(aPad[i]));
    }
    s.SetPosition(0);
    return aCursor->RecordInsertBatch(s);
  };
  auto read = [&](TnxServerTableCursor* aCursor) {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 4);
    EXPECT_EQ(aCursor->SetToBegin(), 0u);
    while (aCursor->RecordGetNext(nxltNoLock, buf.data()) == 0) {
      const TVariant a = f->fsdGetFieldByIndexAsVariant(buf.data(), 0);
      rows.emplace_back(a.IsNull() ? -1 : a.AsInt64(), f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInt64());
    }
    return rows;
  };
  const int n = 700;  // more than one batch's worth of the SQL layer
  std::vector<std::optional<std::int32_t>> none(n);
  std::vector<std::int32_t> second(n);
  std::iota(second.begin(), second.end(), 0);

  TnxServerTableCursor* counted = open("Counted", {{"N", nxtAutoInc}, {"V", nxtInt32}});
  ASSERT_NE(counted, nullptr);
  std::vector<std::optional<std::int32_t>> given = none;
  given[300] = 90000;
  ASSERT_EQ(send(counted, given, second, std::vector<int>(n, 0)), 0u) << LastMessage();
  const auto numbered = read(counted);
  ASSERT_EQ(numbered.size(), static_cast<std::size_t>(n));
  std::int64_t last = 0;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(numbered[static_cast<std::size_t>(i)].second, i);
    const std::int64_t number = numbered[static_cast<std::size_t>(i)].first;
    if (i == 300) {
      EXPECT_EQ(number, 90000);
      continue;
    }
    EXPECT_GT(number, last) << "drawn numbers ascend in record order";
    last = number;
  }
  TnxAbstractServerObject::Free(counted);

  std::vector<std::optional<std::int32_t>> first(n);
  for (int i = 0; i < n; ++i) first[static_cast<std::size_t>(i)] = i % 5 == 0 ? std::nullopt : std::optional(-i);
  std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  for (int i = 0; i < n; ++i) expected.emplace_back(first[static_cast<std::size_t>(i)].value_or(-1), i);
  for (const int at : {-1, 0, 350, n - 1}) {  // none padded, the first, one inside, the last
    SCOPED_TRACE(at);
    std::vector<int> pad(n, 0);
    if (at >= 0) pad[static_cast<std::size_t>(at)] = 12;
    TnxServerTableCursor* padded = open(("Padded" + std::to_string(at + 1)).c_str(), {{"A", nxtInt32}, {"B", nxtInt32}});
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(send(padded, first, second, pad), 0u) << LastMessage();
    EXPECT_EQ(read(padded), expected);
    TnxAbstractServerObject::Free(padded);
  }
}

// A batch into a table with a BLOB field takes its records whose BLOB is null as one run up to the
// first that carries BLOB bytes; that one and the rest go one by one. Wherever the BLOBs lie in
// the batch, every record is there with its own BLOB (none where it carried none), and a record
// refused inside the run (a taken Id) leaves nothing of the batch: neither the records before
// it nor the BLOBs of the records after it.
TEST_F(TableCursor, ABatchTakesItsRecordsWithNullBlobsAsARun) {
  std::set<std::int32_t> carried;
  auto blobOf = [&](std::int32_t aId) {
    return carried.count(aId) ? "poznámka " + std::to_string(aId) + std::string(aId % 50, 'y') : std::string();
  };
  std::map<std::int32_t, std::string> model;  // Id → BLOB ("" where none)
  auto check = [&](const std::string& aWhen) {
    SCOPED_TRACE(aWhen);
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u) << LastMessage();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
    std::map<std::int32_t, std::string> got;
    Cursor->SetToBegin();
    while (Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0) {
      bool isNull = true;
      std::int64_t nr = 0;
      Fields()->GetRecordField(4, buf.data(), isNull, &nr);
      std::string content;
      if (!isNull) {
        std::uint32_t length = 0;
        ASSERT_EQ(Cursor->BlobGetLength(4, nr, length, false), 0u) << LastMessage();
        ASSERT_GT(length, 0u) << "a BLOB field not null holds bytes";
        TnxMemoryStream ms;
        ASSERT_EQ(Cursor->BlobRead(4, nr, 0, length, ms, false), 0u) << LastMessage();
        content.assign(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
      }
      got[Row(buf.data()).Id] = content;
    }
    EXPECT_EQ(got, model);
  };
  auto rows = [](std::int32_t aFrom, std::int32_t aCount) {
    std::vector<TModelRow> r;
    for (std::int32_t id = aFrom; id < aFrom + aCount; ++id) r.push_back({id, id % 7, {}, "r" + std::to_string(id)});
    return r;
  };
  // Which of 300 records carry a BLOB: none, the first, one inside, the last, every fifth.
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"none", {}}, {"first", {0}}, {"inside", {150}}, {"last", {299}}, {"every fifth", {0, 5, 10, 155, 200, 295}}};
  std::int32_t from = 0;
  for (const auto& [name, at] : cases) {
    const std::vector<TModelRow> batch = rows(from, 300);
    for (int i : at) carried.insert(from + i);
    ASSERT_EQ(InsertBatch(batch, blobOf), 0u) << name << ": " << LastMessage();
    for (const TModelRow& r : batch) model[r.Id] = blobOf(r.Id);
    check(name);
    from += 1000;
  }
  // A taken Id at 100 of the run, BLOBs after it, in the batch's own transaction and in the
  // caller's, rolled back.
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own transaction" : "caller's transaction");
    std::vector<TModelRow> batch = rows(from, 300);
    batch[100].Id = 7;
    carried.insert(from + 200);
    carried.insert(from + 250);
    if (!own) {
      ASSERT_EQ(Db->TransactionStart(false, false), 0u);
    }
    EXPECT_EQ(InsertBatch(batch, blobOf), DBIERR_KEYVIOL);
    if (!own) {
      EXPECT_EQ(Db->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED);
      ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
    }
    check("refused");
    // The same records but the taken Id go in whole after the refusal.
    batch[100].Id = from + 100;
    ASSERT_EQ(InsertBatch(batch, blobOf), 0u) << LastMessage();
    for (const TModelRow& r : batch) model[r.Id] = blobOf(r.Id);
    check("sent again");
    from += 1000;
  }
}

// A batch of inserts goes in as one run of changes: a key that follows the one before on its leaf
// goes there without a descent, a record to the data block in hand. Batches whose keys ascend past
// every key, ascend or descend between the keys there are, or come at random, with BLOBs, in the
// batch's own transaction or in the caller's (committed, rolled back, inside a nested level), leave
// every index holding exactly the model's rows in its order, forward and backward, and every key
// found by a seek; a batch refused by a key in its middle (a taken Id or Code) leaves nothing.
TEST_F(TableCursor, BatchInsertsKeepEveryIndexAsTheModelHasIt) {
  std::mt19937 rng(8128);
  auto rnd = [&](int aLo, int aHi) { return std::uniform_int_distribution<int>(aLo, aHi)(rng); };
  std::map<std::int32_t, TModelRow> model;
  std::map<std::int32_t, std::string> blobs;
  std::set<std::int32_t> codes;
  auto makeRow = [&](std::int32_t aId) {
    TModelRow m{aId, rnd(0, 9), {}, "n" + std::to_string(rnd(0, 700))};
    // Unique where set: the index on Code refuses an equal value that is not null.
    if (rnd(0, 2) == 0) m.Code = aId * 2 + 1;
    return m;
  };
  auto blobOf = [](std::int32_t aId) { return aId % 4 == 0 ? "obsah " + std::string(aId % 90 + 1, 'x') : std::string(); };
  auto send = [&](const std::vector<TModelRow>& aRows) { return InsertBatch(aRows, blobOf); };
  auto take = [&](const std::vector<TModelRow>& aRows) {
    for (const TModelRow& r : aRows) {
      model[r.Id] = r;
      if (r.Code) codes.insert(*r.Code);
      if (!blobOf(r.Id).empty()) blobs[r.Id] = blobOf(r.Id);
    }
  };
  // The rows an index reads, forward and backward alike, in the order of its key (nulls first;
  // rows of one key in any order) and the model's rows (those with a Code for ByCodeSet).
  auto checkIndex = [&](const char* aIndex, int aBatch) {
    SCOPED_TRACE(std::string(aIndex) + " after batch " + std::to_string(aBatch));
    ASSERT_EQ(Cursor->SwitchToIndex(aIndex, 0, false), 0u) << LastMessage();
    const std::vector<TModelRow> rows = ReadAll(Cursor);
    std::vector<TModelRow> back = ReadAll(Cursor, true, true);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(rows, back);
    const std::string name = aIndex;
    auto key = [&](const TModelRow& r) -> std::pair<int, std::string> {
      if (name == "ByGrp") return {r.Grp ? 1 : 0, r.Grp ? std::to_string(1000 + *r.Grp) : ""};
      if (name == "ByCode" || name == "ByCodeSet") return {r.Code ? 1 : 0, r.Code ? std::to_string(100000000 + *r.Code) : ""};
      if (name == "ByName") return {1, r.Name};
      return {1, std::to_string(100000000 + r.Id)};
    };
    for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LE(key(rows[i - 1]), key(rows[i])) << "at " << i;
    std::vector<TModelRow> want, got = rows;
    for (auto& [id, r] : model)
      if (name != "ByCodeSet" || r.Code) want.push_back(r);
    auto byId = [](const TModelRow& a, const TModelRow& b) { return a.Id < b.Id; };
    std::sort(got.begin(), got.end(), byId);
    ASSERT_EQ(got, want);
  };
  auto checkAll = [&](int aBatch) {
    for (const char* index : {"ById", "ByGrp", "ByCode", "ByName", "ByCodeSet"}) checkIndex(index, aBatch);
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
    std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
    for (auto& [id, r] : model) {
      auto key = Record({id, {}, {}, ""});
      ASSERT_EQ(Cursor->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u) << id;
      ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << id;
      ASSERT_EQ(Row(buf.data()), r);
      bool isNull = true;
      std::int64_t nr = 0;
      Fields()->GetRecordField(4, buf.data(), isNull, &nr);
      auto b = blobs.find(id);
      ASSERT_EQ(isNull, b == blobs.end()) << id;
      if (isNull) continue;
      TnxMemoryStream ms;
      ASSERT_EQ(Cursor->BlobRead(4, nr, 0, static_cast<std::uint32_t>(b->second.size()), ms, false), 0u) << id;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Size()), b->second) << id;
    }
  };

  // Even Ids first, so that the batches have gaps between keys to fill.
  std::vector<TModelRow> first;
  for (std::int32_t id = 0; id < 4000; id += 2) first.push_back(makeRow(id));
  ASSERT_EQ(send(first), 0u) << LastMessage();
  take(first);
  checkAll(0);
  std::int32_t top = 4000;
  for (int batch = 1; batch <= 48; ++batch) {
    const int n = rnd(2, 260);
    std::vector<TModelRow> rows;
    switch (batch % 4) {
      case 0:  // ascending past every key: each key goes to the rightmost leaf
        for (int i = 0; i < n; ++i) rows.push_back(makeRow(top++));
        break;
      case 1:
      case 2: {  // the free odd Ids of a stretch, ascending or descending between the keys there
        const std::int32_t from = rnd(0, 3600) | 1;
        for (std::int32_t id = from; id < from + 2 * n && id < 4000; id += 2)
          if (!model.count(id)) rows.push_back(makeRow(id));
        if (batch % 4 == 2) std::reverse(rows.begin(), rows.end());
        break;
      }
      default:  // at random
        for (int i = 0; i < n; ++i) {
          const std::int32_t id = rnd(0, top - 1);
          bool taken = model.count(id) != 0;
          for (const TModelRow& r : rows) taken = taken || r.Id == id;
          if (!taken) rows.push_back(makeRow(id));
        }
    }
    if (rows.empty()) continue;
    // One batch in six is refused by its middle record: an Id or a Code the table has.
    const bool refused = batch % 6 == 5;
    if (refused) {
      TModelRow& mid = rows[rows.size() / 2];
      if (batch % 12 == 5) mid.Id = std::next(model.begin(), rnd(0, static_cast<int>(model.size()) - 1))->first;
      else mid.Code = *std::next(codes.begin(), rnd(0, static_cast<int>(codes.size()) - 1));
    }
    const int how = rnd(0, 7);  // 0-3 its own transaction, 4-5 the caller's, 6 rolled back, 7 nested
    SCOPED_TRACE("batch " + std::to_string(batch) + " of " + std::to_string(rows.size()) + ", how " + std::to_string(how));
    const TnxErrorCode want = refused ? DBIERR_KEYVIOL : 0u;
    if (how <= 3) {
      ASSERT_EQ(send(rows), want) << LastMessage();
      if (!refused) take(rows);
    } else if (how <= 6) {
      ASSERT_EQ(Db->TransactionStart(false, false), 0u);
      ASSERT_EQ(send(rows), want) << LastMessage();
      // Records of the batch before the refused one stay in the caller's transaction: it
      // cannot commit.
      if (refused && rows.size() / 2 > 0) {
        EXPECT_EQ(Db->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED);
      }
      if (refused || how == 6) {
        ASSERT_EQ(Db->TransactionRollback(), 0u);
      } else {
        ASSERT_EQ(Db->TransactionCommit(), 0u);
        take(rows);
      }
    } else {
      // Half the batch in the outer level, the rest in a nested one that is rolled back and then
      // again in a nested one that commits.
      const std::vector<TModelRow> head(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2));
      const std::vector<TModelRow> tail(rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2), rows.end());
      ASSERT_EQ(Db->TransactionStart(false, false), 0u);
      if (!head.empty()) {
        ASSERT_EQ(send(head), 0u) << LastMessage();
      }
      ASSERT_EQ(Db->TransactionStart(false, false), 0u);
      ASSERT_EQ(send(tail), want) << LastMessage();
      ASSERT_EQ(Db->TransactionRollback(), 0u);
      if (refused) {
        ASSERT_EQ(Db->TransactionRollback(), 0u);
      } else {
        ASSERT_EQ(Db->TransactionStart(false, false), 0u);
        ASSERT_EQ(send(tail), 0u) << LastMessage();
        ASSERT_EQ(Db->TransactionCommit(), 0u);
        ASSERT_EQ(Db->TransactionCommit(), 0u);
        take(rows);
      }
    }
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    ASSERT_EQ(count, model.size());
    if (batch % 8 == 0 || refused) checkAll(batch);
  }
  checkAll(49);
}

// A batch into a table without BLOB fields goes in as one run up to the first record that a unique
// index might refuse (its key not beyond every key there), the rest one by one. Its twin, the same
// layout with a BLOB field (whose batches go one by one always), takes the same batches: both
// answer each the same, and every index of both holds the same rows in the same order, read
// inside the caller's transaction too (the records before a refused one kept, the refused one
// taken back) and after its commit or rollback. Drawn automatic numbers come out the same where
// the run stops at a record that drew one.
TEST_F(TableCursor, BatchRunsTakeWhatSingleInsertsTake) {
  TTempFolder runFolder;
  TnxServerDatabase* runDb = E.Database(Session, runFolder.Path);
  struct TSide {
    TnxServerDatabase* Db;
    TnxServerTableCursor* Cursor = nullptr;
    ~TSide() {
      if (Cursor) TnxAbstractServerObject::Free(Cursor);
    }
  };
  // The twin is the fixture's table with its BLOB field; the run's table has none.
  auto open = [](TnxServerDatabase* aDb, const char* aTable, const std::function<void(TnxDataDictionary&)>& aLayout,
                 bool aBlob, TnxServerTableCursor*& aCursor) {
    TnxDataDictionary d;
    aLayout(d);
    if (aBlob) {
      d.AddBlobDescriptor();
      d.FieldsDescriptor()->AddField("Data", "", nxtBlob, 0, 0, false);
    }
    ASSERT_EQ(aDb->TableBuild(false, aTable, "", &d, tsPersistent, false), 0u) << LastMessage();
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(aDb->CursorOpen(c, aTable, "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    aCursor = dynamic_cast<TnxServerTableCursor*>(c);
    ASSERT_NE(aCursor, nullptr);
  };
  TSide run{runDb}, twin{Db};
  twin.Cursor = Cursor;
  Cursor = nullptr;
  open(runDb, "Trees", [](TnxDataDictionary& d) { DefaultIndexLayout(d, 20); }, false, run.Cursor);
  ASSERT_FALSE(HasFatalFailure());
  using TValues = std::vector<std::optional<std::string>>;  // of the fields but the BLOB
  auto send = [&](TSide& aSide, const std::vector<TModelRow>& aRows, TnxErrorCode& aResult, std::string& aMessage) {
    TnxFieldsDescriptor* f = aSide.Cursor->FieldsDescriptor();
    const std::int64_t recLen = f->RecordLength();
    TnxMemoryStream s;
    s.SetSize(8);
    nxPutCardinal(s.Memory(), 0);
    nxPutCardinal(s.Memory() + 4, static_cast<std::uint32_t>(aRows.size()));
    for (const TModelRow& row : aRows) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(recLen));
      f->InitRecord(rec.data());
      f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(row.Id));
      if (row.Grp) f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(*row.Grp));
      if (row.Code) f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(*row.Code));
      if (!row.Name.empty()) f->fsdSetFieldByIndexAsVariant(rec.data(), 3, TVariant(row.Name));
      const std::int64_t at = s.Size();
      s.SetSize(at + 4 + recLen);
      nxPutCardinal(s.Memory() + at, static_cast<std::uint32_t>(recLen));
      std::memcpy(s.Memory() + at + 4, rec.data(), rec.size());
    }
    s.SetPosition(0);
    aResult = aSide.Cursor->RecordInsertBatch(s);
    aMessage = aResult ? LastMessage() : std::string();
    // The file's folder and the record's number are the table's own (the twin's records are
    // longer, so their numbers differ): the rest of the text must match.
    for (const std::string& at : {std::string("File: "), std::string("RefNr: ")}) {
      const std::size_t from = aMessage.find(at);
      if (from != std::string::npos) aMessage.erase(from, aMessage.find('\r', from) - from);
    }
  };
  // Every index's rows in its order, then the count of records.
  auto contents = [&](TSide& aSide, const std::vector<const char*>& aIndices) {
    std::vector<std::vector<TValues>> all;
    TnxFieldsDescriptor* f = aSide.Cursor->FieldsDescriptor();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 4);
    for (const char* index : aIndices) {
      std::vector<TValues> rows;
      EXPECT_EQ(aSide.Cursor->SwitchToIndex(index, 0, false), 0u) << LastMessage();
      EXPECT_EQ(aSide.Cursor->SetToBegin(), 0u);
      while (aSide.Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0) {
        TValues v;
        for (std::int32_t i = 0; i < f->FieldCount(); ++i) {
          if (nxIsBlobFieldType(f->FieldDescriptor(i)->FieldType())) continue;
          const TVariant x = f->fsdGetFieldByIndexAsVariant(buf.data(), i);
          v.push_back(x.IsNull() ? std::nullopt : std::optional(x.AsString()));
        }
        rows.push_back(v);
      }
      all.push_back(rows);
    }
    // A transaction that cannot commit any more (a batch refused in its middle) counts nothing.
    std::uint32_t n = 0;
    const TnxErrorCode counted = aSide.Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false);
    all.push_back({{std::to_string(counted), std::to_string(counted ? 0 : n)}});
    return all;
  };
  // In the caller's transaction: committed, rolled back, or inside a nested level that is rolled
  // back before the outer level commits.
  enum THow { hOwn, hCallerCommits, hCallerRollsBack, hNested };
  std::vector<const char*> indices = {"Sequential Access Index", "ById", "ByGrp", "ByCode", "ByName", "ByCodeSet"};
  // The batch into both; aWant is what the twin must answer.
  auto step = [&](const std::string& aName, const std::vector<TModelRow>& aRows, TnxErrorCode aWant, THow aHow) {
    SCOPED_TRACE(aName);
    for (int level = 0; level < (aHow == hOwn ? 0 : aHow == hNested ? 2 : 1); ++level) {
      ASSERT_EQ(run.Db->TransactionStart(false, false), 0u);
      ASSERT_EQ(twin.Db->TransactionStart(false, false), 0u);
    }
    TnxErrorCode rRun = 0, rTwin = 0;
    std::string mRun, mTwin;
    send(run, aRows, rRun, mRun);
    send(twin, aRows, rTwin, mTwin);
    ASSERT_EQ(rTwin, aWant) << mTwin;
    EXPECT_EQ(rRun, rTwin) << mRun;
    EXPECT_EQ(mRun, mTwin);
    if (aHow != hOwn) {
      ASSERT_EQ(contents(run, indices), contents(twin, indices)) << "inside the caller's transaction";
      if (aHow == hNested) {
        ASSERT_EQ(run.Db->TransactionRollback(), 0u);
        ASSERT_EQ(twin.Db->TransactionRollback(), 0u);
        ASSERT_EQ(contents(run, indices), contents(twin, indices)) << "after the nested level";
      }
      const bool commits = aHow != hCallerRollsBack;
      const TnxErrorCode cRun = commits ? run.Db->TransactionCommit() : run.Db->TransactionRollback();
      const TnxErrorCode cTwin = commits ? twin.Db->TransactionCommit() : twin.Db->TransactionRollback();
      EXPECT_EQ(cRun, cTwin);
      if (cTwin != 0) {
        ASSERT_EQ(run.Db->TransactionRollback(), 0u);
        ASSERT_EQ(twin.Db->TransactionRollback(), 0u);
      }
    }
    ASSERT_EQ(contents(run, indices), contents(twin, indices));
  };
  auto makeRow = [](std::int32_t aId) {
    TModelRow m{aId, aId % 5, {}, "n" + std::to_string((aId * 7919) % 500)};
    if (aId % 3 == 0) m.Code = aId * 2 + 1;
    return m;
  };
  auto ids = [&](std::int32_t aFrom, std::int32_t aTo, std::int32_t aStep) {
    std::vector<TModelRow> v;
    for (std::int32_t id = aFrom; aStep > 0 ? id < aTo : id > aTo; id += aStep) v.push_back(makeRow(id));
    return v;
  };
  auto with = [](std::vector<TModelRow> aRows, std::size_t aAt, const std::function<void(TModelRow&)>& aChange) {
    aChange(aRows[aAt]);
    return aRows;
  };

  step("a new table, several leaves", ids(0, 3000, 2), 0u, hOwn);
  for (THow how : {hOwn, hCallerCommits, hNested}) {
    SCOPED_TRACE(how);
    step("past every key, a taken code in the middle", with(ids(3000, 3400, 1), 200, [](TModelRow& r) { r.Code = 1; }),
         DBIERR_KEYVIOL, how);
    step("past every key, an Id of the batch again", with(ids(3000, 3400, 1), 300, [](TModelRow& r) { r.Id = 3010; }),
         DBIERR_KEYVIOL, how);
    // The first refusal is the second index's, then one of the first index would come: the
    // error is the first record's, whichever index refuses it.
    step("past every key, a code twice in a row and then an Id", [&] {
      std::vector<TModelRow> v = ids(3000, 3400, 1);
      for (std::size_t i = 0; i < v.size(); ++i) v[i].Code = 20000 + static_cast<std::int32_t>(i);
      v[150].Code = v[149].Code;
      v[201].Id = v[200].Id;
      return v;
    }(), DBIERR_KEYVIOL, how);
    step("refused by its first record", with(ids(3000, 3100, 1), 0, [](TModelRow& r) { r.Id = 0; }), DBIERR_KEYVIOL,
         how);
    step("refused by its last record", with(ids(3000, 3100, 1), 99, [](TModelRow& r) { r.Code = 6001; }),
         DBIERR_KEYVIOL, how);
  }
  step("the free odd Ids, ascending between the keys", ids(1, 600, 2), 0u, hCallerCommits);
  step("past every key, descending", ids(3999, 3599, -1), 0u, hOwn);
  step("ascending, one Id back into a gap", with(ids(4000, 4300, 1), 150, [](TModelRow& r) { r.Id = 601; }), 0u, hOwn);
  step("ascending, no codes", [&] {
    std::vector<TModelRow> v = ids(4300, 4500, 1);
    for (TModelRow& r : v) r.Code.reset();
    return v;
  }(), 0u, hCallerCommits);
  step("ascending, a free code below the last one", with(ids(4500, 4700, 1), 100, [](TModelRow& r) { r.Code = 5; }),
       0u, hOwn);
  step("ascending, rolled back", ids(4700, 5000, 1), 0u, hCallerRollsBack);
  step("ascending, in a nested level rolled back", ids(4700, 5000, 1), 0u, hNested);
  step("past every key again after the rollback", ids(4700, 5200, 1), 0u, hOwn);

  // Drawn numbers: the run stops at a record that drew one (its unique value steps back), and a
  // refused batch in its own transaction.
  TSide runCounted{runDb}, twinCounted{Db};
  auto counted = [](TnxDataDictionary& d) {
    d.FieldsDescriptor()->AddField("Id", "", nxtAutoInc, 0, 0, false);
    d.FieldsDescriptor()->AddField("Grp", "", nxtInt32, 0, 0, false);
    TnxMainIndicesDescriptor& ix = *d.IndicesDescriptor();
    auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
    key(ix.AddIndex("ById", 0, idNone, ""))->Add("Id");
    key(ix.AddIndex("ByGrp", 0, idNone, ""))->Add("Grp");
  };
  open(runDb, "Counted", counted, false, runCounted.Cursor);
  open(Db, "Counted", counted, true, twinCounted.Cursor);
  ASSERT_FALSE(HasFatalFailure());
  std::swap(run.Cursor, runCounted.Cursor);
  std::swap(twin.Cursor, twinCounted.Cursor);
  indices = {"ById", "ByGrp"};
  auto drawn = [](std::int32_t aFrom, std::int32_t aTo) {
    std::vector<TModelRow> v;
    for (std::int32_t g = aFrom; g < aTo; ++g) v.push_back({0, g, {}, ""});
    return v;
  };
  step("numbers drawn, ascending", drawn(100, 400), 0u, hOwn);
  step("numbers drawn, one value back into a gap", with(drawn(500, 800), 150, [](TModelRow& r) { r.Grp = 450; }), 0u,
       hOwn);
  step("numbers drawn, a taken value", with(drawn(800, 900), 50, [](TModelRow& r) { r.Grp = 100; }), DBIERR_KEYVIOL,
       hOwn);
  step("numbers drawn after the refusal", drawn(900, 1000), 0u, hCallerCommits);
}

// Statements that collected record numbers first change each record by its number: the keys of
// every index follow, a refused key leaves the record as it was, a record deleted since is
// reported as deleted, a record another session holds is refused, and the cursor, whatever index
// it is on, still moves from the record it was left on.
TEST_F(TableCursor, ChangesByRecordNumberKeepEveryIndex) {
  std::map<std::int32_t, std::int64_t> refs;
  for (int i = 1; i <= 6; ++i) {
    auto r = Record({i, i % 2, 100 + i, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  Cursor->SetToBegin();
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  while (Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0) refs[Row(buf.data()).Id] = Cursor->sacGetRefNr();
  ASSERT_EQ(refs.size(), 6u);
  ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);

  // A changed code: the old one is free again, the new one taken.
  ASSERT_EQ(Cursor->sacRecordGetForChange(refs[3], buf.data()), 0u) << LastMessage();
  EXPECT_EQ(Row(buf.data()), (TModelRow{3, 1, 103, "n3"}));
  auto changed = Record({3, 0, 200, "zmena"});
  ASSERT_EQ(Cursor->sacRecordModifyAt(refs[3], changed.data()), 0u) << LastMessage();
  // The cursor is left on the changed record, in its new place of the index it is on.
  ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
  EXPECT_EQ(Row(buf.data()).Id, 3);
  ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u);
  EXPECT_EQ(Row(buf.data()).Grp, 0);
  auto reuse = Record({7, 1, 103, "n7"});
  EXPECT_EQ(Cursor->RecordInsert(nxltNoLock, reuse.data()), 0u);
  auto taken = Record({8, 1, 200, "n8"});
  EXPECT_EQ(Cursor->RecordInsert(nxltNoLock, taken.data()), DBIERR_KEYVIOL);

  // A code another record has is refused and the record stays as it was.
  ASSERT_EQ(Cursor->sacRecordGetForChange(refs[4], buf.data()), 0u);
  auto clash = Record({4, 0, 200, "n4"});
  EXPECT_EQ(Cursor->sacRecordModifyAt(refs[4], clash.data()), DBIERR_KEYVIOL);

  // Deleted by number, then reported as deleted by every call.
  ASSERT_EQ(Cursor->sacRecordGetForChange(refs[2], buf.data()), 0u);
  ASSERT_EQ(Cursor->sacRecordDeleteAt(refs[2]), 0u) << LastMessage();
  EXPECT_EQ(Cursor->sacRecordGetForChange(refs[2], buf.data()), DBIERR_KEYORRECDELETED);
  EXPECT_EQ(Cursor->sacRecordModifyAt(refs[2], changed.data()), DBIERR_KEYORRECDELETED);
  EXPECT_EQ(Cursor->sacRecordDeleteAt(refs[2]), DBIERR_KEYORRECDELETED);

  // A record another session has locked is neither read for a change nor deleted.
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 500, false), 0u);
  ASSERT_EQ(c2->SwitchToIndex("ById", 0, false), 0u);
  auto five = Record({5, {}, {}, ""});
  ASSERT_EQ(c2->SetToKey(skaEqualFirst, 1, 0, false, five.data()), 0u);
  ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, buf.data()), 0u);
  EXPECT_EQ(Cursor->sacRecordGetForChange(refs[5], buf.data()), DBIERR_LOCKED);
  EXPECT_EQ(Cursor->sacRecordDeleteAt(refs[5]), DBIERR_LOCKED);
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);

  // Every index reads the same rows.
  const std::vector<TModelRow> expected = {
      {1, 1, 101, "n1"}, {3, 0, 200, "zmena"}, {4, 0, 104, "n4"}, {5, 1, 105, "n5"}, {6, 0, 106, "n6"}, {7, 1, 103, "n7"}};
  for (const char* index : {"ById", "ByGrp", "ByCode", ""}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(Cursor->SwitchToIndex(index, *index ? 0 : -1, false), 0u);
    auto rows = ReadAll(Cursor);
    std::sort(rows.begin(), rows.end(), [](const TModelRow& a, const TModelRow& b) { return a.Id < b.Id; });
    EXPECT_EQ(rows, expected);
  }
}

// A change by number that only needs the record as stored for its keys takes it from the write
// itself; what looks at it before the write still sees the record as stored, whatever was changed
// before: a record revision is checked against it (a stale one refused) and goes up by one, and an
// extender told of the change beforehand is handed exactly that record. The revisions alternate
// between neighbouring records and every change follows the change of another record.
TEST_F(TableCursor, AChangeByNumberShowsTheStoredRecordToWhatLooksBeforeItsWrite) {
  const auto refsOf = [&](TnxAbstractCursor* aCursor, TnxFieldsDescriptor* aFields) {
    std::map<std::int32_t, std::int64_t> refs;
    EXPECT_EQ(aCursor->SwitchToIndex("", -1, false), 0u);
    aCursor->SetToBegin();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(aFields->RecordLength()) + 4);
    while (aCursor->RecordGetNext(nxltNoLock, buf.data()) == 0)
      refs[aFields->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger()] =
          dynamic_cast<TnxServerTableCursor*>(aCursor)->sacGetRefNr();
    return refs;
  };
  {
    SCOPED_TRACE("record revision");
    TnxDataDictionary d;
    DefaultIndexLayout(d, 20);
    d.FieldsDescriptor()->AddField("Rev", "", nxtRecRev, 0, 0, false);
    ASSERT_EQ(Db->TableBuild(false, "Revised", "", &d, tsPersistent, false), 0u) << LastMessage();
    TnxAbstractCursor* opened = nullptr;
    ASSERT_EQ(Db->CursorOpen(opened, "Revised", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    auto* c = dynamic_cast<TnxServerTableCursor*>(opened);
    ASSERT_NE(c, nullptr);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 4);
    for (std::int32_t i = 1; i <= 6; ++i) {
      f->InitRecord(buf.data());
      f->fsdSetFieldByIndexAsVariant(buf.data(), 0, TVariant(i));
      f->fsdSetFieldByIndexAsVariant(buf.data(), 2, TVariant(100 + i));
      ASSERT_EQ(c->RecordInsert(nxltNoLock, buf.data()), 0u) << LastMessage();
    }
    std::map<std::int32_t, std::int64_t> refs = refsOf(c, f);
    ASSERT_EQ(refs.size(), 6u);
    const auto rev = [&] { return f->fsdGetFieldByIndexAsVariant(buf.data(), 4).AsInteger(); };
    const auto change = [&](std::int32_t aId, std::int32_t aCode, std::int32_t aRevStep) {
      TnxErrorCode r = c->sacRecordGetForChange(refs[aId], buf.data());
      if (r != 0) return r;
      f->fsdSetFieldByIndexAsVariant(buf.data(), 2, TVariant(aCode));
      if (aRevStep) f->fsdSetFieldByIndexAsVariant(buf.data(), 4, TVariant(std::int32_t(rev() + aRevStep)));
      return c->sacRecordModifyAt(refs[aId], buf.data());
    };
    // Revisions 0, 2, 0, 2, 0, 2.
    for (int round = 0; round < 2; ++round)
      for (std::int32_t id : {2, 4, 6}) ASSERT_EQ(change(id, 150 + id + round, 0), 0u) << LastMessage();
    for (std::int32_t id = 1; id <= 6; ++id) {
      SCOPED_TRACE(id);
      ASSERT_EQ(change(id, 200 + id, 0), 0u) << LastMessage();
      ASSERT_EQ(c->sacGetRecordByID(refs[id], buf.data()), 0u);
      EXPECT_EQ(rev(), id % 2 == 0 ? 3 : 1);
      // A record carrying another revision than the stored one was changed by someone else.
      EXPECT_EQ(change(id, 300 + id, 1), DBIERR_RECCHANGED);
      ASSERT_EQ(c->sacGetRecordByID(refs[id], buf.data()), 0u);
      EXPECT_EQ(f->fsdGetFieldByIndexAsVariant(buf.data(), 2).AsInteger(), 200 + id);
      EXPECT_EQ(rev(), id % 2 == 0 ? 3 : 1);
    }
    TnxAbstractServerObject::Free(c);
  }
  {
    SCOPED_TRACE("extender");
    struct TWatchModify : TnxBaseEngineExtender {
      using TnxBaseEngineExtender::TnxBaseEngineExtender;
      TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs) override {
        if (aAction == eaRecordModify && aBefore && aArgs.size() >= 2) {
          const auto* old = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(aArgs[1].AsUInt()));
          Seen.assign(old, old + Length);
        }
        return 0;
      }
      std::size_t Length = 0;
      std::vector<std::uint8_t> Seen;
    };
    for (std::int32_t i = 1; i <= 6; ++i) {
      auto r = Record({i, i % 2, 100 + i, "n" + std::to_string(i)});
      ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
    }
    std::map<std::int32_t, std::int64_t> refs = refsOf(Cursor, Fields());
    ASSERT_EQ(refs.size(), 6u);
    auto* watch = new TWatchModify(nullptr, Cursor, {eaRecordModify});
    watch->Length = static_cast<std::size_t>(Fields()->RecordLength());
    std::vector<std::uint8_t> buf(watch->Length + 4);
    for (int round = 0; round < 2; ++round)
      for (std::int32_t id : {1, 4, 2, 6, 3, 5}) {
        SCOPED_TRACE(std::to_string(round) + " " + std::to_string(id));
        ASSERT_EQ(Cursor->sacRecordGetForChange(refs[id], buf.data()), 0u) << LastMessage();
        const std::vector<std::uint8_t> stored(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(watch->Length));
        auto changed = Record({id, (id + round + 1) % 3, 500 + 10 * round + id, "z" + std::to_string(id)});
        ASSERT_EQ(Cursor->sacRecordModifyAt(refs[id], changed.data()), 0u) << LastMessage();
        EXPECT_EQ(watch->Seen, stored);
      }
    ASSERT_EQ(Cursor->SwitchToIndex("ByCode", 0, false), 0u);
    std::vector<std::int32_t> codes;
    for (const TModelRow& row : ReadAll(Cursor)) codes.push_back(row.Code.value_or(-1));
    EXPECT_EQ(codes, (std::vector<std::int32_t>{511, 512, 513, 514, 515, 516}));
  }
}

// The read, the change and the write of one record by its number in one call: the change sees
// the record as stored and its result goes in with every index following; a change that fails in
// the write or throws leaves the record as it was; a record deleted since or held by another
// session is reported without the change running.
TEST_F(TableCursor, ChangesInOneStepByRecordNumber) {
  std::map<std::int32_t, std::int64_t> refs;
  for (int i = 1; i <= 5; ++i) {
    auto r = Record({i, i % 2, 100 + i, "n" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  Cursor->SetToBegin();
  const std::size_t len = static_cast<std::size_t>(Fields()->RecordLength());
  std::vector<std::uint8_t> buf(len + 4), old(len);
  while (Cursor->RecordGetNext(nxltNoLock, buf.data()) == 0) refs[Row(buf.data()).Id] = Cursor->sacGetRefNr();
  ASSERT_EQ(refs.size(), 5u);
  ASSERT_EQ(Cursor->SwitchToIndex("ByCode", 0, false), 0u);

  // Each call's change: what it saw, and the row it makes.
  std::vector<TModelRow> seen;
  auto changeTo = [&](const TModelRow& aRow) {
    return [&, aRow] {
      seen.push_back(Row(buf.data()));
      auto rec = Record(aRow);
      std::memcpy(buf.data(), rec.data(), len);
    };
  };
  ASSERT_EQ(Cursor->sacRecordChangeAt(refs[3], buf.data(), old.data(), len, changeTo({3, 0, 200, "zmena"})), 0u)
      << LastMessage();
  EXPECT_EQ(seen, (std::vector<TModelRow>{{3, 1, 103, "n3"}}));
  // The old code is free again and the new one taken.
  auto reuse = Record({6, 1, 103, "n6"});
  EXPECT_EQ(Cursor->RecordInsert(nxltNoLock, reuse.data()), 0u);
  auto taken = Record({7, 1, 200, "n7"});
  EXPECT_EQ(Cursor->RecordInsert(nxltNoLock, taken.data()), DBIERR_KEYVIOL);

  // A code another record has: refused after the change ran, the record as it was.
  seen.clear();
  EXPECT_EQ(Cursor->sacRecordChangeAt(refs[4], buf.data(), old.data(), len, changeTo({4, 0, 200, "n4"})),
            DBIERR_KEYVIOL);
  EXPECT_EQ(seen.size(), 1u);
  // A change that throws: the exception comes through and nothing is written; the record can be
  // changed again at once.
  EXPECT_THROW(Cursor->sacRecordChangeAt(refs[1], buf.data(), old.data(), len,
                                         [&] {
                                           std::memset(buf.data(), 0, len);
                                           throw EnxServerEngineException(DBIERR_INVALIDPARAM);
                                         }),
               EnxServerEngineException);
  ASSERT_EQ(Cursor->sacRecordChangeAt(refs[1], buf.data(), old.data(), len, changeTo({1, 1, 301, "n1"})), 0u)
      << LastMessage();
  EXPECT_EQ(seen.back(), (TModelRow{1, 1, 101, "n1"}));

  // Deleted since: reported as deleted, and the change never ran.
  ASSERT_EQ(Cursor->sacRecordDeleteAt(refs[2]), 0u) << LastMessage();
  seen.clear();
  EXPECT_EQ(Cursor->sacRecordChangeAt(refs[2], buf.data(), old.data(), len, changeTo({2, 0, 0, "x"})),
            DBIERR_KEYORRECDELETED);
  // Held by another session: refused as a read for change is refused, and the change never ran.
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 500, false), 0u);
  ASSERT_EQ(c2->SwitchToIndex("ById", 0, false), 0u);
  auto five = Record({5, {}, {}, ""});
  ASSERT_EQ(c2->SetToKey(skaEqualFirst, 1, 0, false, five.data()), 0u);
  ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, buf.data()), 0u);
  EXPECT_EQ(Cursor->sacRecordChangeAt(refs[5], buf.data(), old.data(), len, changeTo({5, 0, 0, "x"})),
            DBIERR_LOCKED);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);

  const std::vector<TModelRow> expected = {
      {1, 1, 301, "n1"}, {3, 0, 200, "zmena"}, {4, 0, 104, "n4"}, {5, 1, 105, "n5"}, {6, 1, 103, "n6"}};
  for (const char* index : {"ById", "ByGrp", "ByCode", ""}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(Cursor->SwitchToIndex(index, *index ? 0 : -1, false), 0u);
    auto rows = ReadAll(Cursor);
    std::sort(rows.begin(), rows.end(), [](const TModelRow& a, const TModelRow& b) { return a.Id < b.Id; });
    EXPECT_EQ(rows, expected);
  }
}

// A run of deletions by number deletes what single deletions by number delete, inside a run of
// changes of a transaction: the keys of every index go with the records (read by the keys from the
// stored record), a record deleted since is passed by and not counted, a record another session
// holds ends the run with the records before it deleted, a rollback brings back every record and
// key, and a commit keeps them gone. The table with a BLOB field and the one without end alike.
TEST_F(TableCursor, DeletesARunAsSingleDeletionsDo) {
  TnxDataDictionary plain;
  DefaultIndexLayout(plain, 20);
  ASSERT_EQ(Db->TableBuild(false, "Plain", "", &plain, tsPersistent, false), 0u) << LastMessage();
  for (const char* table : {"Trees", "Plain"}) {
    SCOPED_TRACE(table);
    TnxAbstractCursor* opened = nullptr;
    ASSERT_EQ(Db->CursorOpen(opened, table, "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    auto* c = dynamic_cast<TnxServerTableCursor*>(opened);
    ASSERT_NE(c, nullptr);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
    auto make = [&](std::int32_t aId) {
      c->FieldsDescriptor()->InitRecord(rec.data());
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(aId));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(aId % 5));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(aId * 3));
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 3, TVariant("r" + std::to_string(aId)));
    };
    for (std::int32_t id = 1; id <= 300; ++id) {
      make(id);
      ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    }
    std::map<std::int32_t, std::int64_t> refs;
    ASSERT_EQ(c->SwitchToIndex("", -1, false), 0u);
    c->SetToBegin();
    while (c->RecordGetNext(nxltNoLock, rec.data()) == 0)
      refs[c->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger()] = c->sacGetRefNr();
    ASSERT_EQ(refs.size(), 300u);
    // The cursor stands on an index of record values: its path is placed from the record.
    ASSERT_EQ(c->SwitchToIndex("ByCode", 0, false), 0u);
    // The ids each index reads, in its order.
    auto idsBy = [&](const char* aIndex) {
      EXPECT_EQ(c->SwitchToIndex(aIndex, *aIndex ? 0 : -1, false), 0u);
      std::vector<std::int32_t> ids;
      c->SetToBegin();
      while (c->RecordGetNext(nxltNoLock, rec.data()) == 0)
        ids.push_back(c->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger());
      if (*aIndex == 0 || std::string(aIndex) == "ByGrp") std::sort(ids.begin(), ids.end());
      return ids;
    };
    auto expectRows = [&](const std::set<std::int32_t>& aGone) {
      std::vector<std::int32_t> want;
      for (std::int32_t id = 1; id <= 300; ++id)
        if (!aGone.count(id)) want.push_back(id);
      for (const char* index : {"ById", "ByGrp", "ByCode", ""}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(idsBy(index), want);
      }
      std::uint32_t count = 0;
      EXPECT_EQ(c->GetRecordCount(count, false), 0u);
      EXPECT_EQ(count, want.size());
    };
    // Another session holds record 200.
    TnxServerSession* other = E.Session();
    TnxServerDatabase* db2 = E.Database(other, Folder.Path);
    TnxAbstractCursor* c2 = nullptr;
    ASSERT_EQ(db2->CursorOpen(c2, table, "", omReadWrite, smShared, 500, false), 0u);
    ASSERT_EQ(c2->SwitchToIndex("ById", 0, false), 0u);
    make(200);
    ASSERT_EQ(c2->SetToKey(skaEqualFirst, 1, 0, false, rec.data()), 0u);
    ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, rec.data()), 0u);

    for (const bool commit : {false, true}) {
      SCOPED_TRACE(commit ? "committed" : "rolled back");
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
      c->sacChangeRun(true);
      std::set<std::int32_t> gone;
      // Deleted singly first: passed by in the run and not counted.
      ASSERT_EQ(c->sacRecordDeleteAt(refs[10]), 0u) << LastMessage();
      gone.insert(10);
      std::vector<std::int64_t> run;
      std::int32_t deleted = 0;
      for (std::int32_t id = 1; id <= 150; id += 3) {
        run.push_back(refs[id]);
        if (!gone.count(id)) ++deleted;
        gone.insert(id);
      }
      // Back to the start of the table, and a record twice.
      run.push_back(refs[2]);
      run.push_back(refs[2]);
      gone.insert(2);
      ++deleted;
      std::int32_t counted = 5;
      EXPECT_EQ(c->sacRecordDeleteRun(run.data(), run.size(), counted), 0u) << LastMessage();
      EXPECT_EQ(counted, 5 + deleted);
      // The held record ends the run: the two before it go, it and the one after stay.
      const std::vector<std::int64_t> held{refs[198], refs[199], refs[200], refs[201]};
      counted = 0;
      // The wait for the held record ends at the thread's deadline, as the caller's frame sets it.
      nxSetThreadTimeout(300, true);
      EXPECT_EQ(c->sacRecordDeleteRun(held.data(), held.size(), counted), DBIERR_LOCKED);
      nxSetThreadTimeout(0, true);
      EXPECT_EQ(counted, 2);
      gone.insert({198, 199});
      // An empty run changes nothing.
      EXPECT_EQ(c->sacRecordDeleteRun(nullptr, 0, counted), 0u);
      EXPECT_EQ(counted, 2);
      // The cursor moves on from where the last deletion left it.
      ASSERT_EQ(c->RecordGetNext(nxltNoLock, rec.data()), 0u) << LastMessage();
      EXPECT_EQ(c->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger(), 200);
      expectRows(gone);
      c->sacChangeRun(false);
      if (commit) {
        ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << LastMessage();
        expectRows(gone);
      } else {
        ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
        expectRows({});
      }
    }
    ASSERT_EQ(c2->RecordLockRelease(true), 0u);
    TnxAbstractServerObject::Free(c2);
    TnxAbstractServerObject::Close(other);
    TnxAbstractServerObject::Free(c);
  }
}

// A run of deletions on a table with a BLOB field frees the BLOBs of the records it deletes, and
// only theirs: the records without one (most of a run) and the records it keeps leave the other
// BLOBs readable; the records deleted before a record another session holds lose theirs too; a
// rollback brings every BLOB back and a commit keeps the deleted ones gone.
TEST_F(TableCursor, ARunOfDeletionsFreesTheBlobsOfItsRecords) {
  std::map<std::int32_t, std::int64_t> refs, blobOf;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t id = 1; id <= 60; ++id) {
    auto rec = Record({id, id % 4, id, "b" + std::to_string(id)});
    if (id % 3 == 0) {
      std::int64_t nr = 0;
      ASSERT_EQ(Cursor->BlobCreate(4, nr), 0u) << LastMessage();
      const std::string text(100 + id, 'a' + static_cast<char>(id % 26));
      ASSERT_EQ(Cursor->BlobWrite(4, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
      Fields()->SetRecordField(4, rec.data(), &nr);
      blobOf[id] = nr;
    }
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << LastMessage();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  Cursor->SetToBegin();
  while (Cursor->RecordGetNext(nxltNoLock, rec.data()) == 0)
    refs[Fields()->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger()] = Cursor->sacGetRefNr();
  ASSERT_EQ(refs.size(), 60u);
  // Which BLOBs can be read, by the id of their record.
  const auto readable = [&] {
    std::set<std::int32_t> ids;
    for (const auto& [id, nr] : blobOf) {
      std::uint32_t len = 0;
      if (Cursor->BlobGetLength(4, nr, len, false) == 0 && len == static_cast<std::uint32_t>(100 + id)) ids.insert(id);
    }
    return ids;
  };
  std::set<std::int32_t> all;
  for (const auto& [id, nr] : blobOf) all.insert(id);
  ASSERT_EQ(readable(), all);
  // Another session holds record 45: the run stops there, the ones before it deleted.
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 500, false), 0u);
  ASSERT_EQ(c2->SwitchToIndex("ById", 0, false), 0u);
  auto key = Record({45, {}, {}, ""});
  ASSERT_EQ(c2->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
  ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, key.data()), 0u);
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    Cursor->sacChangeRun(true);
    std::vector<std::int64_t> run;
    std::set<std::int32_t> kept = all;
    for (std::int32_t id = 1; id <= 30; id += 2) {
      run.push_back(refs[id]);
      kept.erase(id);
    }
    std::int32_t counted = 0;
    EXPECT_EQ(Cursor->sacRecordDeleteRun(run.data(), run.size(), counted), 0u) << LastMessage();
    EXPECT_EQ(counted, 15);
    const std::vector<std::int64_t> held{refs[42], refs[44], refs[45], refs[48]};
    nxSetThreadTimeout(300, true);
    EXPECT_EQ(Cursor->sacRecordDeleteRun(held.data(), held.size(), counted), DBIERR_LOCKED);
    nxSetThreadTimeout(0, true);
    EXPECT_EQ(counted, 17);
    kept.erase(42);
    EXPECT_EQ(readable(), kept);
    Cursor->sacChangeRun(false);
    if (commit) {
      ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << LastMessage();
      EXPECT_EQ(readable(), kept);
      std::uint32_t count = 0;
      EXPECT_EQ(Cursor->GetRecordCount(count, false), 0u);
      EXPECT_EQ(count, 60u - 17u);
    } else {
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
      EXPECT_EQ(readable(), all);
    }
  }
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);
}

// A long run of deletions by number (the keys removed a batch of records at a time) leaves every
// index as single deletions would: a stretch of records in their order that empties whole leaves,
// every other record of the rest against their order, and a run that a held record stops after
// more than a batch, whose records before it go with their keys. Read by every index inside the
// transaction and after its commit, and the indices take new rows after it.
TEST_F(TableCursor, DeletesALongRunWithTheKeysOfEveryIndex) {
  TnxDataDictionary plain;
  DefaultIndexLayout(plain, 20);
  ASSERT_EQ(Db->TableBuild(false, "Long", "", &plain, tsPersistent, false), 0u) << LastMessage();
  TnxAbstractCursor* opened = nullptr;
  ASSERT_EQ(Db->CursorOpen(opened, "Long", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
  auto* c = dynamic_cast<TnxServerTableCursor*>(opened);
  ASSERT_NE(c, nullptr);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f->RecordLength()) + 4);
  auto make = [&](std::int32_t aId) {
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(aId));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(aId % 7));
    // Every eleventh without a code: no key in the index that leaves nulls out.
    if (aId % 11 != 0) f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(100000 - aId));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 3, TVariant("r" + std::to_string(aId)));
  };
  const std::int32_t rows = 3000;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t id = 1; id <= rows; ++id) {
    make(id);
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << LastMessage();
  std::map<std::int32_t, std::int64_t> refs;
  ASSERT_EQ(c->SwitchToIndex("", -1, false), 0u);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, rec.data()) == 0)
    refs[f->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger()] = c->sacGetRefNr();
  ASSERT_EQ(refs.size(), static_cast<std::size_t>(rows));
  std::set<std::int32_t> live;
  for (std::int32_t id = 1; id <= rows; ++id) live.insert(id);
  // The ids each index reads in its order, against the order the live ids give it.
  auto expectIndices = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    // Where equal keys (or texts) leave the order to the engine, the ids are compared as a set.
    struct Order {
      const char* Index;
      std::function<bool(std::int32_t, std::int32_t)> Less;
      bool AsSet;
      bool NullsOut;
    };
    const Order orders[] = {
        {"ById", [](std::int32_t a, std::int32_t b) { return a < b; }, false, false},
        {"ByGrp", [](std::int32_t a, std::int32_t b) { return a % 7 < b % 7; }, false, false},
        {"ByCode", nullptr, true, false},
        {"ByName", nullptr, true, false},
        {"ByCodeSet", [](std::int32_t a, std::int32_t b) { return a > b; }, false, true},
    };
    for (const Order& o : orders) {
      SCOPED_TRACE(o.Index);
      ASSERT_EQ(c->SwitchToIndex(o.Index, 0, false), 0u);
      std::vector<std::int32_t> got;
      c->SetToBegin();
      while (c->RecordGetNext(nxltNoLock, rec.data()) == 0)
        got.push_back(f->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger());
      std::vector<std::int32_t> want;
      for (std::int32_t id : live)
        if (!o.NullsOut || id % 11 != 0) want.push_back(id);
      if (o.AsSet) {
        std::sort(got.begin(), got.end());
      } else {
        // Within a group the order of the records is the engine's: each group compared as a set.
        std::stable_sort(want.begin(), want.end(), o.Less);
        ASSERT_TRUE(std::is_sorted(got.begin(), got.end(), o.Less));
        std::vector<std::int32_t> a = got, b = want;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b);
        continue;
      }
      ASSERT_EQ(got, want);
    }
    std::uint32_t count = 0;
    ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
    EXPECT_EQ(c->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, live.size());
  };
  auto runOf = [&](const std::vector<std::int32_t>& aIds) {
    std::vector<std::int64_t> run;
    for (std::int32_t id : aIds) run.push_back(refs[id]);
    return run;
  };
  // Another session holds record 2901.
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Long", "", omReadWrite, smShared, 500, false), 0u);
  ASSERT_EQ(c2->SwitchToIndex("ById", 0, false), 0u);
  make(2901);
  ASSERT_EQ(c2->SetToKey(skaEqualFirst, 1, 0, false, rec.data()), 0u);
  ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, rec.data()), 0u);

  ASSERT_EQ(c->SwitchToIndex("ByCode", 0, false), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  c->sacChangeRun(true);
  std::vector<std::int32_t> stretch;
  for (std::int32_t id = 1; id <= 1200; ++id) stretch.push_back(id);
  std::int32_t counted = 0;
  auto run = runOf(stretch);
  ASSERT_EQ(c->sacRecordDeleteRun(run.data(), run.size(), counted), 0u) << LastMessage();
  EXPECT_EQ(counted, 1200);
  for (std::int32_t id : stretch) live.erase(id);
  expectIndices("a stretch in order");
  std::vector<std::int32_t> everyOther;
  for (std::int32_t id = 2800; id > 1200; id -= 2) everyOther.push_back(id);
  run = runOf(everyOther);
  counted = 0;
  ASSERT_EQ(c->sacRecordDeleteRun(run.data(), run.size(), counted), 0u) << LastMessage();
  EXPECT_EQ(counted, static_cast<std::int32_t>(everyOther.size()));
  for (std::int32_t id : everyOther) live.erase(id);
  expectIndices("every other against the order");
  // 2801 to 2900 go, the held 2901 stops the run: it and the rest stay.
  std::vector<std::int32_t> toHeld;
  for (std::int32_t id = 2801; id <= 2950; ++id) toHeld.push_back(id);
  run = runOf(toHeld);
  counted = 0;
  nxSetThreadTimeout(300, true);
  EXPECT_EQ(c->sacRecordDeleteRun(run.data(), run.size(), counted), DBIERR_LOCKED);
  nxSetThreadTimeout(0, true);
  EXPECT_EQ(counted, 100);
  for (std::int32_t id = 2801; id <= 2900; ++id) live.erase(id);
  expectIndices("stopped by a held record");
  c->sacChangeRun(false);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u) << LastMessage();
  expectIndices("committed");
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  for (std::int32_t id = 1; id <= 600; id += 3) {
    make(id);
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    live.insert(id);
  }
  expectIndices("new rows after");
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);
  TnxAbstractServerObject::Free(c);
}

// A range's first row comes from the search for its start, its last (read backwards) from the
// search for its end: every start and end over a table of many leaves (on each row, between rows,
// on deleted rows, before the first and past the last), as an equality of one buffer and as an
// interval of either inclusion, forwards and backwards, outside a transaction (read ahead) and in
// one (step by step), and on runs of one key that span leaves, gives the model's rows.
TEST_F(TableCursor, ARangeReadsTheRowsOfItsBoundsWhereverTheyFall) {
  constexpr std::int32_t kRows = 6000;
  std::vector<TModelRow> all;
  for (std::int32_t id = 1; id <= kRows; ++id) all.push_back({id, id % 3, {}, "r" + std::to_string(id)});
  for (std::size_t i = 0; i < all.size(); i += 1000)
    ASSERT_EQ(InsertBatch({all.begin() + i, all.begin() + std::min(all.size(), i + 1000)}), 0u) << LastMessage();
  // Deleted entries: every fifth row, and a whole stretch of leaves in the middle.
  std::map<std::int32_t, TModelRow> model;
  for (const TModelRow& r : all) model[r.Id] = r;
  for (std::int32_t id = 1; id <= kRows; ++id) {
    if (id % 5 != 0 && !(id > 2000 && id <= 2600)) continue;
    ASSERT_EQ(SeekId(id), 0u);
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
    model.erase(id);
  }
  auto ids = [](const std::vector<TModelRow>& aRows) {
    std::vector<std::int32_t> v;
    for (const TModelRow& r : aRows) v.push_back(r.Id);
    return v;
  };
  auto want = [&](std::int32_t aLow, bool aLowIn, std::int32_t aHigh, bool aHighIn) {
    std::vector<std::int32_t> v;
    for (const auto& [id, r] : model)
      if ((aLowIn ? id >= aLow : id > aLow) && (aHighIn ? id <= aHigh : id < aHigh)) v.push_back(id);
    return v;
  };
  auto pass = [&](bool aInTransaction) {
    SCOPED_TRACE(aInTransaction ? "in a transaction" : "outside transactions");
    if (aInTransaction) {
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    }
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
    for (std::int32_t v = -1; v <= kRows + 2; v += (v > 40 && v < kRows - 40 && v % 97 != 0) ? 3 : 1) {
      SCOPED_TRACE(v);
      auto key = Record({v, {}, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), true, 1, 0, false, key.data(), true), 0u);
      const std::vector<std::int32_t> one = want(v, true, v, true);
      ASSERT_EQ(ids(ReadAll(Cursor)), one);
      ASSERT_EQ(ids(ReadAll(Cursor, true, true)), one);
      // The same equality after a step: the range set again starts at its own start.
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), true, 1, 0, false, key.data(), true), 0u);
      ASSERT_EQ(ids(ReadAll(Cursor)), one);
      auto high = Record({v + 7, {}, {}, ""});
      for (int incl = 0; incl < 4; ++incl) {
        const bool lowIn = (incl & 1) != 0, highIn = (incl & 2) != 0;
        ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), lowIn, 1, 0, false, high.data(), highIn), 0u);
        std::vector<std::int32_t> fwd = want(v, lowIn, v + 7, highIn);
        ASSERT_EQ(ids(ReadAll(Cursor)), fwd) << incl;
        std::vector<TModelRow> back = ReadAll(Cursor, true, true);
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(ids(back), fwd) << incl;
      }
    }
    // Runs of one key over many leaves: each group forwards and backwards, and the empty group.
    ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
    for (std::int32_t g = 0; g <= 3; ++g) {
      SCOPED_TRACE(testing::Message() << "group " << g);
      auto key = Record({0, g, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), true, 1, 0, false, key.data(), true), 0u);
      std::vector<std::int32_t> group;
      for (const auto& [id, r] : model)
        if (r.Grp == g) group.push_back(id);
      std::vector<std::int32_t> fwd = ids(ReadAll(Cursor)), back = ids(ReadAll(Cursor, true, true));
      std::sort(fwd.begin(), fwd.end());
      std::sort(back.begin(), back.end());
      EXPECT_EQ(fwd, group);
      EXPECT_EQ(back, group);
    }
    if (aInTransaction) {
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    }
  };
  pass(false);
  pass(true);
}

// A join looks rows up by equality ranges in key order, and each look-up starts on the leaf the
// range before ended on. Another cursor changing that leaf between two look-ups (a row inserted
// in the next gap, the next row deleted, a burst of rows that splits the leaf, a leaf emptied),
// outside a transaction, in one committed and in one rolled back, must never make a look-up miss
// a row or find one that is gone: every range reads what the model holds, and after the rollback
// the look-ups read the rows as they were before it.
TEST_F(TableCursor, EqualityRangesInKeyOrderReadTheModelWhateverChangedTheirLeafBetween) {
  constexpr std::int32_t kN = 900;  // Ids 10, 20 ... 9000: several leaves of each index
  std::vector<TModelRow> all;
  for (std::int32_t i = 1; i <= kN; ++i) all.push_back({i * 10, i % 7, {}, "n" + std::to_string(i)});
  ASSERT_EQ(InsertBatch(all), 0u) << LastMessage();
  std::map<std::int32_t, TModelRow> model;
  for (const TModelRow& r : all) model[r.Id] = r;
  TnxServerTableCursor* other = Open();
  ASSERT_EQ(other->SwitchToIndex("ById", 0, false), 0u);
  auto seekOther = [&](std::int32_t aId) {
    auto key = Record({aId, {}, {}, ""});
    TnxErrorCode r = other->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    return r == 0 ? other->RecordGetNext(nxltNoLock, nullptr) : r;
  };
  // The change made between the look-ups of aId and the next key: in the gaps and rows after aId.
  auto change = [&](std::int32_t aStep, std::int32_t aId, std::map<std::int32_t, TModelRow>& aModel) {
    switch (aStep % 5) {
      case 0: {  // a row in the next gap
        const TModelRow r{aId + 5, (aId + 5) % 7, {}, "g"};
        if (aModel.count(r.Id)) break;
        auto rec = Record(r);
        ASSERT_EQ(other->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
        aModel[r.Id] = r;
        break;
      }
      case 1:  // the next row gone
        if (aModel.count(aId + 10)) {
          ASSERT_EQ(seekOther(aId + 10), 0u) << LastMessage();
          ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
          aModel.erase(aId + 10);
        }
        break;
      case 2:  // a burst of rows in the gaps ahead: the leaf splits
        for (std::int32_t k = 1; k <= 9; ++k)
          for (std::int32_t g = 1; g <= 6; ++g) {
            const TModelRow r{aId + 10 * g + k, k, {}, "s"};
            if (aModel.count(r.Id)) continue;
            auto rec = Record(r);
            ASSERT_EQ(other->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
            aModel[r.Id] = r;
          }
        break;
      case 3:  // the rows ahead gone, a stretch long enough to empty a leaf
        for (std::int32_t id = aId + 1; id <= aId + 400; ++id)
          if (aModel.count(id)) {
            ASSERT_EQ(seekOther(id), 0u) << LastMessage();
            ASSERT_EQ(other->RecordDelete(nullptr), 0u) << LastMessage();
            aModel.erase(id);
          }
        break;
      default: break;  // nothing: the kept leaf answers
    }
  };
  // Look-ups of every tenth Id and of the gaps beside some, in key order, the change after each.
  auto lookUps = [&](std::int32_t aFrom, std::int32_t aTo, std::map<std::int32_t, TModelRow>* aChange) {
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
    std::int32_t step = 0;
    for (std::int32_t v = aFrom; v <= aTo; v += (v % 70 == 0) ? 5 : 10) {
      SCOPED_TRACE(v);
      auto key = Record({v, {}, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), true, 1, 0, false, key.data(), true), 0u);
      const std::map<std::int32_t, TModelRow>& m = aChange ? *aChange : model;
      std::vector<TModelRow> want;
      if (auto it = m.find(v); it != m.end()) want.push_back(it->second);
      ASSERT_EQ(ReadAll(Cursor), want);
      if (aChange && v % 30 == 0) change(step++, v, *aChange);
      if (HasFatalFailure()) return;
    }
  };
  const std::uint64_t nearBefore = TnxStaticKeyBstarTreeIndexEngine::NearSearchCount();
  {
    SCOPED_TRACE("outside transactions");
    lookUps(0, 3000, &model);
  }
  // Most look-ups started on the leaf the range before ended on (else this tested descents only).
  EXPECT_GT(TnxStaticKeyBstarTreeIndexEngine::NearSearchCount() - nearBefore, 100u);
  if (HasFatalFailure()) return;
  {
    SCOPED_TRACE("in a committed transaction");
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    lookUps(3000, 6000, &model);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
    lookUps(0, 9500, nullptr);
  }
  if (HasFatalFailure()) return;
  {
    SCOPED_TRACE("in a transaction rolled back");
    std::map<std::int32_t, TModelRow> inside = model;
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    lookUps(0, 9500, &inside);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    lookUps(0, 9500, nullptr);
  }
  if (HasFatalFailure()) return;
  // Groups of one key over many leaves, looked up in order after the changes.
  ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
  for (std::int32_t g = -1; g <= 8; ++g) {
    SCOPED_TRACE(testing::Message() << "group " << g);
    auto key = Record({0, g, {}, ""});
    ASSERT_EQ(Cursor->RangeSet(1, 0, false, key.data(), true, 1, 0, false, key.data(), true), 0u);
    std::vector<std::int32_t> got, want;
    for (const TModelRow& r : ReadAll(Cursor)) got.push_back(r.Id);
    for (const auto& [id, r] : model)
      if (r.Grp == g) want.push_back(id);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
  TnxAbstractServerObject::Free(other);
}

TEST_F(TableCursor, RangesSwitchesAndEdges) {
  for (int i = 1; i <= 10; ++i) {
    auto r = Record({i, i % 3, {}, "x"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  auto five = Record({5, {}, {}, ""});
  // Start equal to end, both inclusive: exactly that key; start exclusive: none.
  ASSERT_EQ(Cursor->RangeSet(1, 0, false, five.data(), true, 1, 0, false, five.data(), true), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 1u);
  ASSERT_EQ(Cursor->RangeSet(1, 0, false, five.data(), false, 1, 0, false, five.data(), true), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 0u);
  // Switching the index, also to the same one, clears the range.
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 10u);
  // An insert with a lock outside the range is refused and adds nothing.
  ASSERT_EQ(Cursor->RangeSet(1, 0, false, five.data(), true, 1, 0, false, five.data(), true), 0u);
  auto out = Record({20, 1, {}, "y"});
  EXPECT_EQ(Cursor->RecordInsert(nxltWriteLock, out.data()), DBIERR_RECLOCKFAILED);
  ASSERT_EQ(Cursor->RangeReset(), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 10u);
  // Switching with aPosnOnRec keeps the record; without a current record it refuses.
  ASSERT_EQ(SeekId(7), 0u);
  ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, true), 0u);
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
  EXPECT_EQ(Row(buf.data()).Id, 7);
  Cursor->SetToBegin();
  EXPECT_EQ(Cursor->SwitchToIndex("ById", 0, true), DBIERR_NOCURRREC);
  std::int32_t id = 0;
  ASSERT_EQ(Cursor->GetIndexID(id), 0u);
  EXPECT_EQ(id, 2);  // ByGrp stays
  EXPECT_EQ(Cursor->SwitchToIndex("NoSuch", 0, false), DBIERR_NOSUCHINDEX);
  // Record numbers and filters counted by moving.
  ASSERT_EQ(Cursor->SwitchToIndex("", -1, false), 0u);
  EXPECT_EQ(Cursor->SetToKey(skaEqualFirst, 1, 0, false, five.data()), DBIERR_NOASSOCINDEX);
  EXPECT_EQ(Cursor->RangeSet(1, 0, false, five.data(), true, 1, 0, false, five.data(), true), DBIERR_NOASSOCINDEX);
}

// A count of a range is what a walk over it reads: without filters, with a key filter, with a
// record filter, and with a transaction's own changes not yet committed; the count leaves the
// cursor where it stood. The range spans many leaves of an index with duplicates and nulls.
TEST_F(TableCursor, ARangesCountIsWhatItsWalkReads) {
  std::vector<TModelRow> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({i, i % 7 == 0 ? std::optional<std::int32_t>() : std::optional<std::int32_t>(i % 20), {}, "n"});
  ASSERT_EQ(InsertBatch(rows), 0u) << LastMessage();
  struct TCase {
    std::int32_t From;
    bool FromIn;
    std::int32_t To;
    bool ToIn;
  };
  const TCase cases[] = {{3, true, 3, true},  {3, false, 3, true}, {0, true, 19, true},
                         {5, true, 12, false}, {12, true, 5, true}, {-5, true, 30, true}};
  enum TFilter { fNone, fKey, fRecord };
  for (const bool inTrans : {false, true}) {
    if (inTrans) {
      ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
      for (std::int32_t id = 100; id < 400; ++id) {
        ASSERT_EQ(SeekId(id), 0u);
        ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
      }
      for (std::int32_t id = 5000; id < 5200; ++id) {
        auto r = Record({id, 3, {}, "t"});
        ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
      }
    }
    for (const TCase& c : cases) {
      const std::string at = std::string(inTrans ? "in a transaction " : "") + std::to_string(c.From) +
                             (c.FromIn ? "<=" : "<") + "grp" + (c.ToIn ? "<=" : "<") + std::to_string(c.To);
      ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
      auto from = Record({0, c.From, {}, ""}), to = Record({0, c.To, {}, ""});
      ASSERT_EQ(Cursor->RangeSet(1, 0, false, from.data(), c.FromIn, 1, 0, false, to.data(), c.ToIn), 0u) << at;
      const std::size_t inRange = ReadAll(Cursor).size();
      for (const TFilter f : {fNone, fKey, fRecord}) {
        TnxFilterID id = 0;
        if (f == fKey) {
          InxFieldsSource* keys = Cursor->sbcGetKeyFieldsSource();
          ASSERT_EQ(Cursor->KeyFilterAddCallback(nullptr,
                                                 [keys](void*, const std::uint8_t* aKey) {
                                                   TVariant g = keys->fsdGetFieldByIndexAsVariant(aKey, 0);
                                                   return !g.IsNull() && g.AsInteger() % 2 == 0;
                                                 },
                                                 id),
                    0u);
          ASSERT_EQ(Cursor->KeyFilterActivate(id), 0u);
        } else if (f == fRecord) {
          ASSERT_EQ(Cursor->FilterAddCallback(nullptr,
                                              [this](void*, const std::uint8_t* aRec) { return Row(aRec).Id % 3 != 0; },
                                              id),
                    0u);
          ASSERT_EQ(Cursor->FilterActivate(id), 0u);
        }
        const std::vector<TModelRow> walked = ReadAll(Cursor);
        const std::string what = at + (f == fNone ? "" : f == fKey ? " key filter" : " record filter");
        if (f == fNone) {
          ASSERT_EQ(walked.size(), inRange) << what;
        }
        // Counted while the cursor stands on the walk's first record: it goes on with the second.
        Cursor->SetToBegin();
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(Fields()->RecordLength()) + 4);
        const bool onFirst = !walked.empty();
        if (onFirst) {
          ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << what;
        }
        std::uint32_t count = 0;
        ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u) << what;
        EXPECT_EQ(count, walked.size()) << what;
        ASSERT_EQ(Cursor->GetRecordCountEx(rcoRangedKeyCount, count, false), 0u) << what;
        EXPECT_EQ(count, inRange) << what;
        const TnxErrorCode next = Cursor->RecordGetNext(nxltNoLock, buf.data());
        if (walked.size() > 1) {
          ASSERT_EQ(next, 0u) << what;
          EXPECT_EQ(Row(buf.data()), walked[1]) << what;
        } else if (onFirst) {
          EXPECT_EQ(next, DBIERR_EOF) << what;
        }
        if (f == fKey) {
          ASSERT_EQ(Cursor->KeyFilterRemove(id), 0u);
        }
        if (f == fRecord) {
          ASSERT_EQ(Cursor->FilterRemove(id), 0u);
        }
      }
      ASSERT_EQ(Cursor->RangeReset(), 0u);
    }
    if (inTrans) {
      ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
    }
  }
}

TEST_F(TableCursor, RecordLocksBetweenSessions) {
  auto r1 = Record({1, 1, {}, "a"});
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r1.data()), 0u);
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 500, false), 0u);
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  Cursor->SetToBegin();
  ASSERT_EQ(Cursor->RecordGetNext(nxltWriteLock, buf.data()), 0u);
  // The other session cannot lock it, nor delete it; after the release it can.
  c2->SetToBegin();
  EXPECT_EQ(c2->RecordGetNext(nxltWriteLock, buf.data()), DBIERR_LOCKED);
  // The refused lock leaves the cursor so that the next call reaches the same record.
  ASSERT_EQ(Cursor->RecordLockRelease(true), 0u);
  ASSERT_EQ(c2->RecordGetNext(nxltWriteLock, buf.data()), 0u);
  EXPECT_EQ(Row(buf.data()).Id, 1);
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);
}

// Once a transaction's change has bound the table's records to it, its later changes take their
// record locks without an entry in the table's lock container; a record another session locked
// before must still refuse them, no other session may lock a record meanwhile, and nothing may
// stay locked after the commit.
TEST_F(TableCursor, ChangesOfABoundTransactionKeepOtherSessionsRecordLocks) {
  for (int id = 1; id <= 5; ++id) {
    auto r = Record({id, id, {}, "r"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  TnxServerSession* other = E.Session();
  TnxServerDatabase* db2 = E.Database(other, Folder.Path);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 500, false), 0u);
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  auto seek = [&](TnxAbstractCursor* c, std::int32_t aId, TnxLockType aLock) {
    TnxErrorCode r = c->SwitchToIndex("ById", 0, false);
    auto key = Record({aId, {}, {}, ""});
    if (r == 0) r = c->SetToKey(skaEqualFirst, 1, 0, false, key.data());
    return r != 0 ? r : c->RecordGetNext(aLock, buf.data());
  };
  // A refused lock waits for the cursor's time-out: the changes go through a cursor of a short one.
  TnxAbstractCursor* mine = nullptr;
  ASSERT_EQ(Db->CursorOpen(mine, "Trees", "", omReadWrite, smShared, 300, false), 0u);
  ASSERT_EQ(seek(c2, 3, nxltWriteLock), 0u);  // held by the other session from before
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(seek(mine, 1, nxltNoLock), 0u);
  ASSERT_EQ(mine->RecordDelete(nullptr), 0u) << LastMessage();  // binds the records
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(seek(mine, 3, nxltNoLock), 0u);
    EXPECT_EQ(mine->RecordDelete(nullptr), DBIERR_LOCKED);
    auto changed = Record({3, 30, {}, "x"});
    EXPECT_NE(mine->RecordModify(changed.data(), true), 0u);
  }
  ASSERT_EQ(seek(mine, 2, nxltNoLock), 0u);
  auto two = Record({2, 20, {}, "z"});
  ASSERT_EQ(mine->RecordModify(two.data(), true), 0u) << LastMessage();
  ASSERT_EQ(seek(mine, 4, nxltNoLock), 0u);
  ASSERT_EQ(mine->RecordDelete(nullptr), 0u) << LastMessage();
  // The other session locks nothing more of the table while the transaction runs.
  EXPECT_EQ(seek(c2, 5, nxltWriteLock), DBIERR_LOCKED);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  // Nothing of the transaction's changes stays locked.
  for (int id : {2, 3, 5}) {
    ASSERT_EQ(seek(c2, id, nxltWriteLock), 0u) << id;
    ASSERT_EQ(c2->RecordLockRelease(true), 0u);
  }
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  std::vector<TModelRow> rows = ReadAll(Cursor);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Id, 2);
  EXPECT_EQ(rows[0].Grp, 20);
  EXPECT_EQ(rows[1].Id, 3);
  EXPECT_EQ(rows[1].Grp, 3);
  EXPECT_EQ(rows[2].Id, 5);
  TnxAbstractServerObject::Free(mine);
  TnxAbstractServerObject::Free(c2);
  TnxAbstractServerObject::Close(other);
}

TEST_F(TableCursor, BlobsStreamsAndCounter) {
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  std::int64_t nr = 0;
  ASSERT_EQ(Cursor->BlobCreate(4, nr), 0u);
  std::string text(3 * 1024 * 1024 / 2, 'q');
  ASSERT_EQ(Cursor->BlobWrite(4, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
  auto rec = Record({1, 1, {}, "b"});
  Fields()->SetRecordField(4, rec.data(), &nr);
  ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  std::uint32_t len = 0;
  ASSERT_EQ(Cursor->BlobGetLength(4, nr, len, false), 0u);
  EXPECT_EQ(len, text.size());
  // A copy into another table through CopyRecords carries the BLOB in pieces.
  TnxDataDictionary d;
  ASSERT_EQ(Db->TableGetDictionary("Trees", "", &d), 0u);
  ASSERT_EQ(Db->TableBuild(false, "Copy", "", &d, tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Copy", "", omReadWrite, smShared, 10000, false), 0u);
  ASSERT_EQ(Cursor->CopyRecords(c, nxbcmCopyFull, 0), 0u) << LastMessage();
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  c->SetToBegin();
  ASSERT_EQ(c->RecordGetNext(nxltNoLock, buf.data()), 0u);
  std::int64_t nr2 = 0;
  bool isNull = false;
  Fields()->GetRecordField(4, buf.data(), isNull, &nr2);
  TnxMemoryStream ms;
  ASSERT_EQ(c->BlobRead(4, nr2, 0, len, ms, false), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Size()), text);
  EXPECT_EQ(Cursor->CopyRecords(Cursor, nxbcmCopyFull, 0), DBIERR_NX_SAMETABLE);
  TnxAbstractServerObject::Free(c);
  // Named streams: names are checked; "$" names only internally.
  TnxMemoryStream s;
  s.Write("hello", 5);
  s.SetPosition(0);
  ASSERT_EQ(Cursor->TableStreamWrite("Notes", s), 0u);
  EXPECT_EQ(Cursor->TableStreamWrite("$Mine", s), DBIERR_INVALIDNAME);
  EXPECT_EQ(Cursor->TableStreamWrite(std::string(129, 'a'), s), DBIERR_INVALIDNAME);
  TnxMemoryStream back;
  ASSERT_EQ(Cursor->TableStreamRead("Notes", back), 0u);
  EXPECT_EQ(back.Size(), 5);
  EXPECT_EQ(Cursor->TableLockAcquire(nxltNoLock), DBIERR_FILELOCKED);
  EXPECT_EQ(Cursor->sbcBlobCreateLink(4, "Copy", nr2, nr), DBIERR_NOACTIVETRAN);
}

// A BLOB made with its contents in one call (BlobCreateWith) holds them in each form a write
// gives (none, a few bytes beside the length, one segment, a tree of segments). Inside the
// caller's transaction it is made at the caller's level: the caller's rollback takes it back, a
// nested level's rollback too, and the commit keeps it. Outside a transaction it is a transaction
// of its own and stays, with or without a record. The table's structural check finds no segment
// but those of the BLOBs that stay.
TEST_F(TableCursor, ABlobMadeWithItsContentsGoesAndStaysWithItsLevel) {
  auto* ctx = Db->TransContext();
  std::vector<std::int64_t> kept;
  std::int32_t id = 0;
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{11}, std::size_t{12},
                                   std::size_t{700}, std::size_t{200000}}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + length) % 26);
    const auto make = [&] {
      std::int64_t nr = 0;
      EXPECT_EQ(Cursor->BlobCreateWith(4, static_cast<std::uint32_t>(length), bytes.data(), nr), 0u)
          << LastMessage();
      EXPECT_NE(nr, 0);
      std::uint32_t held = 1;
      EXPECT_EQ(Cursor->BlobGetLength(4, nr, held, false), 0u);
      EXPECT_EQ(held, length);
      TnxMemoryStream ms;
      if (length > 0) {
        EXPECT_EQ(Cursor->BlobReadWhole(4, nr, static_cast<std::uint32_t>(length), ms), 0u);
      }
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size())), bytes);
      return nr;
    };
    const auto insert = [&](std::int64_t aNr) {
      auto rec = Record({++id, 1, id, "b"});
      Fields()->SetRecordField(4, rec.data(), &aNr);
      EXPECT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    };
    // Outside a transaction: one of its own, kept with its record and without one.
    std::int64_t nr = make();
    insert(nr);
    kept.push_back(nr);
    kept.push_back(make());
    // In the caller's transaction, rolled back: gone.
    ASSERT_EQ(ctx->TransactionStart(false, false), 0u);
    insert(make());
    make();
    ctx->TransactionRollback();
    // Committed: kept; made in a nested level that is rolled back: gone.
    ASSERT_EQ(ctx->TransactionStart(false, false), 0u);
    nr = make();
    insert(nr);
    kept.push_back(nr);
    ASSERT_EQ(ctx->TransactionStart(false, false), 0u);
    insert(make());
    ctx->TransactionRollback();
    ASSERT_EQ(ctx->TransactionCommit(), 0u) << LastMessage();
  }
  std::uint32_t count = 0;
  ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 12u);
  std::vector<std::uint16_t> keyLengths;
  if (TnxBaseIndicesEngine* ie = Cursor->Table()->IndicesEngine())
    for (std::int32_t i = 0; i < ie->IndexCount(); ++i) {
      auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(ie->Index(i));
      keyLengths.push_back(tree ? tree->NodeKeyLength() : 0);
    }
  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  TnxAbstractServerObject::Close(Session);
  Session = nullptr;
  E.Engine->SetActive(false);
  const TStructureReport rep = CheckTableStructure(Folder.Path + "/Trees.nx1", {}, [&](const TStructureWalk& w) {
    IndexOwners(keyLengths, "Indices", "Record")(w);
    SegmentedBlobOwners(kept)(w);
  });
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// A batch with BLOBs carries each record's BLOB after it, its length first, whatever the BLOB's
// form: none, empty (the field then null), a few bytes beside the length, one segment, a tree of
// segments, an external file, and a copy the cursor changed and has not posted yet (the cursor
// reads its own change). A file that is gone ends the batch before its record with the file's code.
TEST_F(TableCursor, ABatchCarriesEachRecordsBlobWithItsLength) {
  std::ofstream(Folder.File("photo.bin")) << "a photograph";
  struct TCase {
    const char* What;
    std::string Bytes;
    bool NoBlob = false;
    const char* File = nullptr;
  };
  const TCase cases[] = {{"no BLOB", "", true},
                         {"empty", ""},
                         {"a few bytes", "abcde"},
                         {"one segment", std::string(300, 's')},
                         {"a tree of segments", std::string(20000, 't')},
                         {"an external file", "a photograph", false, "photo.bin"},
                         {"changed, not posted", std::string(40, 'c')}};
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  std::int32_t id = 0;
  std::int64_t last = 0;
  for (const TCase& c : cases) {
    auto rec = Record({++id, 1, {}, c.What});
    if (!c.NoBlob) {
      std::int64_t nr = 0;
      if (c.File) {
        ASSERT_EQ(Cursor->BlobCreateFile(4, c.File, nr), 0u) << LastMessage();
      } else {
        ASSERT_EQ(Cursor->BlobCreate(4, nr), 0u);
        // The last one is stored with other bytes and changed below.
        const std::string stored = &c == &cases[std::size(cases) - 1] ? std::string(10, 'o') : c.Bytes;
        if (!stored.empty()) {
          ASSERT_EQ(Cursor->BlobWrite(4, nr, 0, static_cast<std::uint32_t>(stored.size()), stored.data()), 0u);
        }
      }
      Fields()->SetRecordField(4, rec.data(), &nr);
      last = nr;
    }
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << c.What << ": " << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  const std::string& changed = cases[std::size(cases) - 1].Bytes;
  ASSERT_EQ(Cursor->BlobWrite(4, last, 0, static_cast<std::uint32_t>(changed.size()), changed.data()), 0u);

  auto batch = [&](TnxMemoryStream& aStream) {
    Cursor->SetToBegin();
    EXPECT_EQ(Cursor->RecordGetBatch(INT32_MAX, gboBlobs, aStream, 0, true), 0u) << LastMessage();
    std::int32_t status = 0, count = 0;
    std::memcpy(&status, aStream.Memory(), 4);
    std::memcpy(&count, aStream.Memory() + 4, 4);
    return std::make_pair(status, count);
  };
  TnxMemoryStream s;
  auto [status, count] = batch(s);
  EXPECT_EQ(status, std::int32_t(DBIERR_EOF));
  ASSERT_EQ(count, std::int32_t(std::size(cases)));
  const std::int32_t recLen = Fields()->RecordLength();
  std::int64_t pos = 8;
  for (const TCase& c : cases) {
    std::int32_t len = 0;
    std::memcpy(&len, s.Memory() + pos, 4);
    const std::uint8_t* rec = s.Memory() + pos + 4;
    if (c.Bytes.empty()) {
      EXPECT_TRUE(Fields()->IsRecordFieldNull(4, rec)) << c.What;
      EXPECT_EQ(len, recLen) << c.What;
    } else {
      std::int64_t at = 0;
      bool isNull = true;
      Fields()->GetRecordField(4, rec, isNull, &at);
      ASSERT_FALSE(isNull) << c.What;
      EXPECT_EQ(at, pos + 4 + recLen) << c.What;
      std::int32_t blobLen = 0;
      std::memcpy(&blobLen, s.Memory() + at, 4);
      ASSERT_EQ(blobLen, std::int32_t(c.Bytes.size())) << c.What;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory() + at + 4), c.Bytes.size()), c.Bytes) << c.What;
      EXPECT_EQ(len, recLen + 4 + blobLen) << c.What;
    }
    pos += 4 + len;
  }
  EXPECT_EQ(pos + 4, s.Size());

  std::filesystem::remove(Folder.File("photo.bin"));
  TnxMemoryStream gone;
  auto [goneStatus, goneCount] = batch(gone);
  EXPECT_EQ(goneStatus, std::int32_t(DBIERR_NX_FILEBLOBOPEN));
  EXPECT_EQ(goneCount, 5) << "the records before the file's";
  ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
}

TEST_F(TableCursor, IndexAddDropAndRebuild) {
  for (int i = 1; i <= 50; ++i) {
    auto r = Record({i, (i * 7) % 11, {}, "n"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  TnxServerTableCursor* excl = Open(smShared);
  ASSERT_NE(excl, nullptr);
  TnxDataDictionary d;
  ASSERT_EQ(Db->TableGetDictionary("Trees", "", &d), 0u);
  TnxIndexDescriptor* idx = d.IndicesDescriptor()->AddIndex("ByGrpDesc", 0, idAll, "");
  auto* kd = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  kd->Add("Grp")->SetAscend(false);
  EXPECT_EQ(excl->stcAddIndex(idx, false), 0u) << LastMessage();
  EXPECT_EQ(excl->stcAddIndex(idx, false), DBIERR_INDEXEXISTS);
  ASSERT_EQ(excl->SwitchToIndex("ByGrpDesc", 0, false), 0u);
  auto rows = ReadAll(excl);
  ASSERT_EQ(rows.size(), 50u);
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_GE(*rows[i - 1].Grp, *rows[i].Grp);
  // A rebuild task needs the table for itself; it rebuilds the index in one transaction.
  TnxAbstractTaskInfo* task = nullptr;
  EXPECT_EQ(Db->TableRebuildIndex("Trees", "", "ByGrpDesc", 0, task), DBIERR_NEEDEXCLACCESS);
  TnxAbstractServerObject::Free(excl);
  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  ASSERT_EQ(Db->TableRebuildIndex("Trees", "", "ByGrpDesc", 0, task), 0u) << LastMessage();
  bool done = false;
  TnxTaskStatus st;
  for (int i = 0; i < 500 && !done; ++i) {
    ASSERT_EQ(task->GetStatus(done, st), 0u);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  TnxAbstractServerObject::Free(task);
  EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  EXPECT_EQ(st.tsRecsRead, 50u);
  Cursor = Open();
  ASSERT_EQ(Cursor->SwitchToIndex("ByGrpDesc", 0, false), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 50u);
  EXPECT_EQ(Cursor->stcDropIndex("NoSuch", 0), DBIERR_NOSUCHINDEX);
  EXPECT_EQ(Cursor->stcDropIndex("ByGrpDesc", 0), 0u) << LastMessage();
  EXPECT_EQ(Cursor->SwitchToIndex("ByGrpDesc", 0, false), DBIERR_NOSUCHINDEX);
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  EXPECT_EQ(ReadAll(Cursor).size(), 50u);
}

}  // namespace

namespace {

TnxTaskStatus WaitFor(TnxAbstractTaskInfo* aTask) {
  bool done = false;
  TnxTaskStatus st;
  for (int i = 0; i < 3000 && !done; ++i) {
    aTask->GetStatus(done, st);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return st;
}

TEST_F(TableCursor, PackKeepsEveryRecordAndBlob) {
  std::map<std::int32_t, std::string> blobs;
  for (int i = 1; i <= 40; ++i) {
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    auto rec = Record({i, i % 4, i, "p" + std::to_string(i)});
    if (i % 3 == 0) {
      std::int64_t nr = 0;
      ASSERT_EQ(Cursor->BlobCreate(4, nr), 0u);
      std::string text(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26));
      ASSERT_EQ(Cursor->BlobWrite(4, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
      Fields()->SetRecordField(4, rec.data(), &nr);
      blobs[i] = text;
    }
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  }
  // Half the records go, then the table is packed.
  for (int i = 2; i <= 40; i += 2) {
    ASSERT_EQ(SeekId(i), 0u);
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u);
    blobs.erase(i);
  }
  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(Db->TablePack("Trees", "", task), 0u) << LastMessage();
  TnxTaskStatus st = WaitFor(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  TStringList names;
  ASSERT_EQ(Db->TableGetList(names), 0u);
  EXPECT_EQ(names.Count(), 1);
  Cursor = Open();
  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  auto rows = ReadAll(Cursor);
  ASSERT_EQ(rows.size(), 20u);
  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  for (auto& [id, text] : blobs) {
    ASSERT_EQ(SeekId(id), 0u);
    ASSERT_EQ(Cursor->RecordGet(nxltNoLock, buf.data()), 0u);
    std::int64_t nr = 0;
    bool isNull = true;
    Fields()->GetRecordField(4, buf.data(), isNull, &nr);
    ASSERT_FALSE(isNull);
    TnxMemoryStream ms;
    ASSERT_EQ(Cursor->BlobRead(4, nr, 0, static_cast<std::uint32_t>(text.size()), ms, false), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), ms.Size()), text) << id;
  }
}

// Every second record deleted one by one through the cursor in one transaction, then the table
// packed: enough records for many data blocks and leaves in each of the six indices (the
// sequential one, unique, duplicate, null-keeping and null-filtering ones), so that removals
// cross leaves and the pack copies whole blocks of records in one run. After each step every
// index is structurally sound with the header's counts, holds exactly the live records and reads
// them in its order, and the record count agrees.
TEST_F(TableCursor, DeletingEverySecondRecordThenPackingKeepsEveryIndexSound) {
  constexpr std::int32_t kN = 3000;
  auto code = [](std::int32_t aId) -> std::optional<std::int32_t> {
    if (aId % 10 == 0) return std::nullopt;
    return aId * 3;
  };
  auto name = [](std::int32_t aId) {
    char b[16];
    std::snprintf(b, sizeof b, "n%05d", static_cast<int>(aId));
    return std::string(b);
  };
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 1; i <= kN; ++i) {
    auto rec = Record({i, i % 7, code(i), name(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  std::set<std::int32_t> live;
  for (std::int32_t i = 1; i <= kN; ++i) live.insert(i);

  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    // Each index in its own order, as the live records sort by it.
    std::vector<TModelRow> rows;
    for (std::int32_t id : live) rows.push_back({id, id % 7, code(id), name(id)});
    auto sortedBy = [&](auto aKey) {
      std::vector<TModelRow> v = rows;
      std::stable_sort(v.begin(), v.end(), [&](const TModelRow& a, const TModelRow& b) { return aKey(a) < aKey(b); });
      return v;
    };
    auto ids = [](const std::vector<TModelRow>& aRows) {
      std::vector<std::int32_t> v;
      for (const TModelRow& r : aRows) v.push_back(r.Id);
      return v;
    };
    ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
    EXPECT_EQ(ids(ReadAll(Cursor)), ids(rows));
    ASSERT_EQ(Cursor->SwitchToIndex("ByName", 0, false), 0u);
    EXPECT_EQ(ids(ReadAll(Cursor)), ids(sortedBy([](const TModelRow& r) { return r.Name; })));
    ASSERT_EQ(Cursor->SwitchToIndex("ByCodeSet", 0, false), 0u);
    std::vector<TModelRow> coded;
    for (const TModelRow& r : rows)
      if (r.Code) coded.push_back(r);
    EXPECT_EQ(ids(ReadAll(Cursor)), ids(coded));
    // Duplicate keys: the same records, each key's group in some order of its own.
    for (const char* index : {"ByGrp", "ByCode", ""}) {
      ASSERT_EQ(Cursor->SwitchToIndex(index, *index ? 0 : -1, false), 0u);
      std::vector<std::int32_t> got = ids(ReadAll(Cursor));
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, ids(rows)) << index;
    }
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, live.size());
    // The trees themselves, through a transaction of the cursor's own.
    TnxServerTransContext* ctx = Cursor->TransContext();
    ASSERT_EQ(ctx->stcTransactionStart(false, false, false, false, false), 0u);
    TnxBaseIndicesEngine* indices = Cursor->Table()->IndicesEngine();
    ASSERT_EQ(indices->IndexCount(), 6);
    for (std::int32_t i = 0; i < indices->IndexCount(); ++i) {
      auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(indices->Index(i));
      ASSERT_NE(tree, nullptr);
      TBTreeCheckResult c = CheckBTreeStructure(*tree, ctx->Transaction());
      EXPECT_TRUE(c.Ok()) << "index " << i << ": " << c.Text();
      EXPECT_EQ(c.Entries.size(), i == 5 ? coded.size() : live.size()) << "index " << i;
    }
    ctx->stcTransactionRollback();
  };

  ASSERT_EQ(Cursor->SwitchToIndex("ById", 0, false), 0u);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 2; i <= kN; i += 2) {
    ASSERT_EQ(SeekId(i), 0u);
    ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << LastMessage();
    live.erase(i);
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  check("deleted");

  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(Db->TablePack("Trees", "", task), 0u) << LastMessage();
  TnxTaskStatus st = WaitFor(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  Cursor = Open();
  check("packed");
}

// Records deleted through the cursor in the orders a client deletes them: by seeks in key order
// and against it, and while walking an index forwards or backwards, where a deletion leaves the
// cursor on the crack it steps on from; single records and long runs (which empty whole leaves and
// merge them), through a unique index, a unique text index and one of duplicate keys. After the
// deletions, after the table is opened again by a new engine and after a pack, every index reads
// exactly the live records in its order forwards and backwards, each tree is sound with the
// header's counts, and the pack keeps every record as it was.
struct TDeleteOrder {
  const char* Name;
  const char* Index;  // the index the cursor walks or seeks on
  bool Walk;          // walk the index (else seek each Id that goes)
  bool Backward;      // against the index's order
  bool (*Goes)(std::int32_t aId);
};

void PrintTo(const TDeleteOrder& aOrder, std::ostream* aOut) { *aOut << aOrder.Name; }

class TableCursorDeletes : public TableCursor, public ::testing::WithParamInterface<TDeleteOrder> {
protected:
  // The engine made anew, so that the table is read from its files again.
  void Reopen() {
    if (Cursor) TnxAbstractServerObject::Free(Cursor);
    Cursor = nullptr;
    TnxAbstractServerObject::Close(Session);
    E.Engine->SetActive(false);
    E.Engine = std::make_unique<TnxServerEngine>();
    E.Engine->SetTempStoreSize(0);
    E.Engine->SetMaxRAM(64);
    E.Engine->SetTableExtension("nx1");
    E.Engine->SetActive(true);
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    Cursor = Open();
  }
};

TEST_P(TableCursorDeletes, EveryIndexHoldsTheLiveRecordsInBothDirections) {
  const TDeleteOrder& order = GetParam();
  constexpr std::int32_t kN = 3000;
  auto code = [](std::int32_t aId) -> std::optional<std::int32_t> {
    if (aId % 10 == 0) return std::nullopt;
    return aId * 3;
  };
  auto name = [](std::int32_t aId) {
    // Not in Id order: a walk by name deletes all over the Id index.
    char b[16];
    std::snprintf(b, sizeof b, "n%05d", static_cast<int>((aId * 7919) % 10007));
    return std::string(b);
  };
  auto row = [&](std::int32_t aId) { return TModelRow{aId, aId % 7, code(aId), name(aId)}; };
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 1; i <= kN; ++i) {
    auto rec = Record(row(i));
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  std::set<std::int32_t> live;
  for (std::int32_t i = 1; i <= kN; ++i) live.insert(i);

  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    std::vector<TModelRow> rows;
    for (std::int32_t id : live) rows.push_back(row(id));
    auto sortedBy = [&](auto aKey) {
      std::vector<TModelRow> v = rows;
      std::stable_sort(v.begin(), v.end(), [&](const TModelRow& a, const TModelRow& b) { return aKey(a) < aKey(b); });
      return v;
    };
    auto reversed = [](std::vector<TModelRow> v) {
      std::reverse(v.begin(), v.end());
      return v;
    };
    std::vector<TModelRow> coded;
    for (const TModelRow& r : rows)
      if (r.Code) coded.push_back(r);
    // Unique orders: the rows themselves, forwards and backwards.
    const std::vector<std::pair<const char*, std::vector<TModelRow>>> unique = {
        {"ById", rows}, {"ByName", sortedBy([](const TModelRow& r) { return r.Name; })}, {"ByCodeSet", coded}};
    for (const auto& [index, want] : unique) {
      ASSERT_EQ(Cursor->SwitchToIndex(index, 0, false), 0u);
      EXPECT_EQ(ReadAll(Cursor), want) << index;
      EXPECT_EQ(ReadAll(Cursor, true, true), reversed(want)) << index << " backwards";
    }
    // Duplicate keys: each key's group in some order of its own, the keys in order both ways.
    auto ids = [](std::vector<TModelRow> v) {
      std::vector<std::int32_t> out;
      for (const TModelRow& r : v) out.push_back(r.Id);
      std::sort(out.begin(), out.end());
      return out;
    };
    auto grps = [](const std::vector<TModelRow>& v) {
      std::vector<std::int32_t> out;
      for (const TModelRow& r : v) out.push_back(r.Grp.value_or(-1));
      return out;
    };
    ASSERT_EQ(Cursor->SwitchToIndex("ByGrp", 0, false), 0u);
    std::vector<TModelRow> byGrp = ReadAll(Cursor), byGrpBack = ReadAll(Cursor, true, true);
    EXPECT_EQ(grps(byGrp), grps(sortedBy([](const TModelRow& r) { return r.Grp; })));
    EXPECT_EQ(grps(byGrpBack), grps(reversed(sortedBy([](const TModelRow& r) { return r.Grp; }))));
    EXPECT_EQ(ids(byGrp), ids(rows));
    EXPECT_EQ(ids(byGrpBack), ids(rows));
    for (const char* index : {"ByCode", ""}) {
      ASSERT_EQ(Cursor->SwitchToIndex(index, *index ? 0 : -1, false), 0u);
      EXPECT_EQ(ids(ReadAll(Cursor)), ids(rows)) << index;
      EXPECT_EQ(ids(ReadAll(Cursor, true, true)), ids(rows)) << index << " backwards";
    }
    std::uint32_t count = 0;
    ASSERT_EQ(Cursor->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, live.size());
    TnxServerTransContext* ctx = Cursor->TransContext();
    ASSERT_EQ(ctx->stcTransactionStart(false, false, false, false, false), 0u);
    TnxBaseIndicesEngine* indices = Cursor->Table()->IndicesEngine();
    ASSERT_EQ(indices->IndexCount(), 6);
    for (std::int32_t i = 0; i < indices->IndexCount(); ++i) {
      auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(indices->Index(i));
      ASSERT_NE(tree, nullptr);
      TBTreeCheckResult c = CheckBTreeStructure(*tree, ctx->Transaction());
      EXPECT_TRUE(c.Ok()) << "index " << i << ": " << c.Text();
      EXPECT_EQ(c.Entries.size(), i == 5 ? coded.size() : live.size()) << "index " << i;
    }
    ctx->stcTransactionRollback();
  };

  std::vector<std::uint8_t> buf(Fields()->RecordLength() + 4);
  std::int32_t deleted = 0;
  // The deletions go twice: first in a transaction rolled back, which must leave every record and
  // every index as they were (the cursor's path then names leaves whose changes went back), then
  // committed.
  auto deleteInOrder = [&] {
    if (order.Walk) {
      ASSERT_EQ(Cursor->SwitchToIndex(order.Index, 0, false), 0u);
      ASSERT_EQ(order.Backward ? Cursor->SetToEnd() : Cursor->SetToBegin(), 0u);
      std::int32_t seen = 0;
      while (true) {
        TnxErrorCode r = order.Backward ? Cursor->RecordGetPrior(nxltNoLock, buf.data())
                                        : Cursor->RecordGetNext(nxltNoLock, buf.data());
        if (r != 0) {
          ASSERT_EQ(r, order.Backward ? DBIERR_BOF : DBIERR_EOF) << LastMessage();
          break;
        }
        ++seen;
        const std::int32_t id = Row(buf.data()).Id;
        if (!order.Goes(id)) continue;
        ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << id << ": " << LastMessage();
        ++deleted;
      }
      // The walk met every record once: none skipped beside a deletion, none met twice.
      EXPECT_EQ(seen, kN);
    } else {
      ASSERT_EQ(Cursor->SwitchToIndex(order.Index, 0, false), 0u);
      for (std::int32_t k = 1; k <= kN; ++k) {
        const std::int32_t id = order.Backward ? kN + 1 - k : k;
        if (!order.Goes(id)) continue;
        auto key = Record({id, {}, {}, ""});
        ASSERT_EQ(Cursor->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
        ASSERT_EQ(Cursor->RecordGetNext(nxltNoLock, buf.data()), 0u) << id;
        ASSERT_EQ(Row(buf.data()).Id, id);
        ASSERT_EQ(Cursor->RecordDelete(nullptr), 0u) << id << ": " << LastMessage();
        ++deleted;
      }
    }
  };
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  deleteInOrder();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Db->TransContext()->TransactionRollback(), 0u);
  check("rolled back");
  for (std::int32_t i = 1; i <= kN; ++i)
    if (order.Goes(i)) live.erase(i);
  deleted = 0;
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  deleteInOrder();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  EXPECT_EQ(static_cast<std::size_t>(deleted), kN - live.size());
  check("deleted");
  Reopen();
  check("reopened");

  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(Db->TablePack("Trees", "", task), 0u) << LastMessage();
  TnxTaskStatus st = WaitFor(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  Cursor = Open();
  check("packed");
  Reopen();
  check("packed and reopened");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TableCursorDeletes,
    ::testing::Values(TDeleteOrder{"EverySecondBySeek", "ById", false, false, [](std::int32_t i) { return i % 2 == 0; }},
                      TDeleteOrder{"EveryThirdInReverseBySeek", "ById", false, true,
                                   [](std::int32_t i) { return i % 3 == 1; }},
                      TDeleteOrder{"RunsWalkingForwards", "ById", true, false,
                                   [](std::int32_t i) { return (i / 37) % 3 != 0; }},
                      TDeleteOrder{"RunsWalkingBackwards", "ById", true, true,
                                   [](std::int32_t i) { return (i / 50) % 2 == 0; }},
                      TDeleteOrder{"EverySecondWalkingByName", "ByName", true, false,
                                   [](std::int32_t i) { return i % 2 == 1; }},
                      TDeleteOrder{"MostWalkingDuplicateKeysBackwards", "ByGrp", true, true,
                                   [](std::int32_t i) { return i % 5 != 0; }},
                      TDeleteOrder{"AllWalkingForwards", "ById", true, false, [](std::int32_t) { return true; }}),
    [](const ::testing::TestParamInfo<TDeleteOrder>& aInfo) { return std::string(aInfo.param.Name); });

TEST(ServerTasks, PercentAndTransactionSize) {
  EXPECT_EQ(TnxServerTaskInfo::nxPercent(20000000u, 40000000u), 50);
  EXPECT_EQ(TnxServerTaskInfo::nxPercent(5, 0), 0);
  EXPECT_EQ(TnxServerTaskInfo::nxPercent(300, 200), 100);
  EXPECT_EQ(TnxServerRebuildIndexTaskInfo::nxMaxTransBlocks(1024, 4096), 65536u);
}

TEST(ServerTasks, InterruptedSwapIsFinishedOrUndone) {
  TTempFolder f;
  auto touch = [&](const std::string& aName, const std::string& aText) {
    std::ofstream(f.Path + "/" + aName + ".nx1") << aText;
  };
  auto read = [&](const std::string& aName) {
    std::ifstream in(f.Path + "/" + aName + ".nx1");
    std::string s;
    std::getline(in, s);
    return s;
  };
  // Stopped between the renames: the old table goes back under its name.
  touch("T_Backup", "old");
  touch("_REST", "new");
  ASSERT_TRUE((TnxRestructureMarker{"T", "T_Backup", "_REST"}.Save(f.Path)));
  nxRepairRestructureSwap(f.Path, "nx1");
  EXPECT_EQ(read("T"), "old");
  EXPECT_EQ(read("_REST"), "");
  // Stopped after both renames: the new table stays, the backup goes.
  touch("T_Backup", "old");
  touch("T", "new");
  ASSERT_TRUE((TnxRestructureMarker{"T", "T_Backup", "_REST"}.Save(f.Path)));
  nxRepairRestructureSwap(f.Path, "nx1");
  EXPECT_EQ(read("T"), "new");
  EXPECT_EQ(read("T_Backup"), "");
  EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::FileName(f.Path)));
  // Stopped while the new tables of two packs were filled: both go with their markers; a table
  // of the same kind of name without a marker is a user's and stays.
  touch("_PACK1", "half");
  touch("_PACK2", "half");
  touch("_PACK3", "mine");
  ASSERT_TRUE(TnxRestructureMarker::SaveCopy(f.Path, "_PACK1"));
  ASSERT_TRUE(TnxRestructureMarker::SaveCopy(f.Path, "_PACK2"));
  ASSERT_TRUE(TnxRestructureMarker::SaveCopy(f.Path, "_PACK4"));  // killed before its table was made
  nxRepairRestructureSwap(f.Path, "nx1");
  for (const char* gone : {"_PACK1", "_PACK2"}) {
    EXPECT_FALSE(std::filesystem::exists(f.Path + "/" + gone + ".nx1")) << gone;
    EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::CopyFileName(f.Path, gone))) << gone;
  }
  EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::CopyFileName(f.Path, "_PACK4")));
  EXPECT_EQ(read("_PACK3"), "mine");
  EXPECT_EQ(read("T"), "new");
  // A copy marker's bytes are not synced, only its folder entry: a power cut may leave it empty
  // (or torn), and its name alone still names the half-made table.
  touch("_PACK5", "half");
  std::ofstream(TnxRestructureMarker::CopyFileName(f.Path, "_PACK5")).close();
  std::ofstream(TnxRestructureMarker::CopyFileName(f.Path, "_PACK6")) << "_PA";
  touch("_PACK6", "half");
  nxRepairRestructureSwap(f.Path, "nx1");
  for (const char* gone : {"_PACK5", "_PACK6"}) {
    EXPECT_FALSE(std::filesystem::exists(f.Path + "/" + gone + ".nx1")) << gone;
    EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::CopyFileName(f.Path, gone))) << gone;
  }
  EXPECT_EQ(read("_PACK3"), "mine");
  // Stopped after a finished swap's markers were unlinked (one sync of the folder for both),
  // before that sync: either marker may remain, and the swapped table stays.
  for (bool swapMarker : {true, false}) {
    if (swapMarker) {
      ASSERT_TRUE((TnxRestructureMarker{"T", "T_Backup", "_REST"}.Save(f.Path)));
    }
    ASSERT_TRUE(TnxRestructureMarker::SaveCopy(f.Path, "_REST"));
    nxRepairRestructureSwap(f.Path, "nx1");
    EXPECT_EQ(read("T"), "new") << swapMarker;
    EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::FileName(f.Path)));
    EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::CopyFileName(f.Path, "_REST")));
  }
  // A finished swap takes both markers away.
  ASSERT_TRUE((TnxRestructureMarker{"T", "T_Backup", "_REST"}.Save(f.Path)));
  ASSERT_TRUE(TnxRestructureMarker::SaveCopy(f.Path, "_REST"));
  TnxRestructureMarker::RemoveWithCopy(f.Path, "_REST");
  EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::FileName(f.Path)));
  EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::CopyFileName(f.Path, "_REST")));
  EXPECT_EQ(read("T"), "new");
}

}  // namespace

namespace {

// File classes that note the name of every file whose data is forced to disk, and in one log
// with them ("S " and "W " before the name) every sync and every start of the disk's writing.
std::mutex gSyncedNamesLock;
std::vector<std::string> gSyncedNames;
std::vector<std::string> gFileEvents;

template <class TBase>
class TSyncNotingFile : public TBase {
public:
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TSyncNotingFile>(); }
  // A flush forces the file through SyncData (a fail-safe one, or one that wrote to a file written
  // through), which notes it.
  void SyncData() override {
    TBase::SyncData();
    Note(true);
  }
  void StartWriteback(std::int64_t aOffset, std::int64_t aBytes) override {
    TBase::StartWriteback(aOffset, aBytes);
    Note(false);
  }

private:
  void Note(bool aSync) {
    std::lock_guard<std::mutex> g(gSyncedNamesLock);
    if (aSync) gSyncedNames.push_back(this->FileName());
    gFileEvents.push_back((aSync ? "S " : "W ") + this->FileName());
  }
};

TEST_F(TableCursor, APackedTableIsOnDiskBeforeItTakesTheTablesName) {
  for (int i = 1; i <= 30; ++i) {
    ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
    auto rec = Record({i, i % 4, i, "p" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
    ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  }
  // Enough rows besides for a copy of some megabytes.
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  for (int i = 31; i <= 20000; ++i) {
    auto rec = Record({i, i % 4, i, "p" + std::to_string(i)});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  TnxAbstractServerObject::Free(Cursor);
  Cursor = nullptr;
  struct TScope {
    TnxBaseFile::TnxFileFactory Table = TnxBaseFile::TableFileClass(), Plain = TnxBaseFile::PlainFileClass();
    TScope() {
      gSyncedNames.clear();
      gFileEvents.clear();
      TnxBaseFile::SetTableFileClass(&TSyncNotingFile<TnxOverlappedWin32File>::Make);
      TnxBaseFile::SetPlainFileClass(&TSyncNotingFile<TnxBaseWin32File>::Make);
    }
    ~TScope() {
      TnxBaseFile::SetTableFileClass(Table);
      TnxBaseFile::SetPlainFileClass(Plain);
    }
  } scope;
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(Db->TablePack("Trees", "", task), 0u) << LastMessage();
  TnxTaskStatus st = WaitFor(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  // The copy's files were forced to disk while they still had the copy's name: a power cut after
  // the swap finds every block of the table that now bears the name. Once, when it is whole: not
  // also when it was made (its marker deletes it after a crash before the swap).
  std::vector<std::string> synced, events;
  {
    // Copied out: the lock is not held while the engine flushes files (a flush notes under it).
    std::lock_guard<std::mutex> g(gSyncedNamesLock);
    synced = gSyncedNames;
    events = gFileEvents;
  }
  const auto copySyncs = std::count_if(synced.begin(), synced.end(), [](const std::string& n) {
    return UpperCase(n).find("_PACK") != std::string::npos;
  });
  EXPECT_EQ(copySyncs, 1);
  // The copy's commit, which that sync follows, started the disk on its writes as it went: every
  // start before the sync, so that the sync waits for the tail only.
  std::size_t starts = 0;
  bool syncedYet = false;
  for (const std::string& e : events) {
    if (UpperCase(e).find("_PACK") == std::string::npos) continue;
    if (e[0] == 'S') syncedYet = true;
    else {
      ++starts;
      EXPECT_FALSE(syncedYet) << "a start after the copy's sync";
    }
  }
  EXPECT_GE(starts, 1u);
  // Neither the swap's marker nor the copy's is left behind.
  for (const auto& e : std::filesystem::directory_iterator(Folder.Path)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".nxcopy" && ext != ".swp") << e.path();
  }
  Cursor = Open();
  EXPECT_EQ(ReadAll(Cursor).size(), 20000u);
}

class TCountingStatement : public TnxServerStatement {
public:
  using TnxServerStatement::TnxServerStatement;
  TnxErrorCode Result = 0;
  bool Throw = false;

protected:
  TnxErrorCode ssPrepare(TnxStatementType, const std::u16string&, TStream*) override { return 0; }
  TnxErrorCode ssExec(TnxAbstractCursor*& aCursor, TnxOpenMode, TStream*) override {
    aCursor = nullptr;
    if (Throw) throw EnxServerEngineException(DBIERR_NOTSUPPORTED);
    return Result;
  }
  TnxErrorCode ssSetParams(const TnxSqlParamList*, TStream*) override { return 0; }
  TnxErrorCode ssGetParams(const TnxSqlParamList*, TStream*) override { return 0; }
};

TEST_F(TableCursor, StatementsAreCountedOnceExecuted) {
  auto* st = nxCreateServerObject<TCountingStatement>(Db, 10000u);
  TnxServerEngine* engine = E.Engine.get();
  std::int32_t before = engine->seExecutedStatements.load();
  TnxAbstractCursor* c = nullptr;
  st->asExecDirect = true;
  st->Result = DBIERR_INVALIDPARAM;
  EXPECT_EQ(st->Exec(c, omReadOnly, nullptr), DBIERR_INVALIDPARAM);
  EXPECT_FALSE(st->asExecDirect);
  EXPECT_EQ(engine->seExecutedStatements.load(), before + 1);
  st->Throw = true;
  EXPECT_THROW(st->Exec(c, omReadOnly, nullptr), std::exception);
  EXPECT_EQ(engine->seExecutedStatements.load(), before + 1);
  EXPECT_EQ(engine->seExecutingStatements.load(), 0);
  TnxAbstractServerObject::Free(st);
}

}  // namespace

namespace {

// A record count that scans holds its session's lock on its own thread for its whole run. The
// filter below keeps it inside until the test lets it go.
struct TCountGate {
  std::atomic<bool> Hold{true};
  std::atomic<bool> Inside{false};
};

TnxTaskStatus CountStatus(TnxAbstractTaskInfo* aTask) {
  bool done = false;
  TnxTaskStatus st;
  for (int i = 0; i < 3000 && !done; ++i) {
    aTask->GetStatus(done, st);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done);
  return st;
}

TEST_F(TableCursor, TheSessionsCallsWaitForItsRecordCountUpToTheirDeadline) {
  for (int i = 1; i <= 30; ++i) {
    auto r = Record({i, i % 3, {}, "c"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  // A cursor of the same session with a short deadline (opened before the count starts).
  TnxAbstractCursor* quick = nullptr;
  ASSERT_EQ(Db->CursorOpen(quick, "Trees", "", omReadOnly, smShared, 300, false), 0u) << LastMessage();
  TCountGate gate;
  TnxFilterID fid = 0;
  ASSERT_EQ(Cursor->FilterAddCallback(&gate, [](void* aGate, const std::uint8_t*) {
              auto* g = static_cast<TCountGate*>(aGate);
              g->Inside = true;
              while (g->Hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              return true;
            }, fid), 0u);
  ASSERT_EQ(Cursor->FilterActivate(fid), 0u);
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(Cursor->GetRecordCountExAsync(rcoServerFilteredKeyCount, task), 0u) << LastMessage();
  ASSERT_NE(task, nullptr);
  while (!gate.Inside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Calls of the session, from the starter's thread and from others, wait for the count up to
  // their deadline (300 ms) and then get 10249; a refusal at once (8455) would be the fault.
  using TCall = std::function<TnxErrorCode()>;
  const std::vector<std::pair<const char*, TCall>> shortCalls{
      {"move", [&] { return quick->SetToBegin(); }},
      {"read", [&] { return quick->RecordGetNext(nxltNoLock, nullptr); }},
  };
  for (bool otherThread : {false, true}) {
    for (const auto& [name, call] : shortCalls) {
      TnxErrorCode r = 0;
      auto start = std::chrono::steady_clock::now();
      if (otherThread) std::thread([&] { r = call(); }).join();
      else r = call();
      auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(r, DBIERR_LOCKTIMEOUT) << name << (otherThread ? " (other thread)" : "");
      EXPECT_GE(waited, std::chrono::milliseconds(250)) << name << ": it waited for its deadline";
    }
  }
  // A call with a longer deadline gets in once the count is done, and the count is whole.
  std::atomic<bool> returned{false};
  TnxErrorCode later = 1;
  std::thread waiter([&] {
    later = Cursor->SetToBegin();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load()) << "the call must wait while the count is inside";
  gate.Hold = false;
  waiter.join();
  EXPECT_EQ(later, 0u) << LastMessage();
  TnxTaskStatus st = CountStatus(task);
  EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  EXPECT_EQ(st.tsRecsRead, 30u);
  TnxAbstractServerObject::Free(task);
  TnxAbstractServerObject::Free(quick);
}

TEST_F(TableCursor, ACountWaitingToEnterLeavesABusySessionRefusingOtherThreads) {
  for (int i = 1; i <= 10; ++i) {
    auto r = Record({i, {}, {}, "w"});
    ASSERT_EQ(Cursor->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  TnxFilterID fid = 0;
  ASSERT_EQ(Cursor->FilterAddCallback(nullptr, [](void*, const std::uint8_t*) { return true; }, fid), 0u);
  ASSERT_EQ(Cursor->FilterActivate(fid), 0u);
  TnxSimpleLock* lock = Session->Lock();
  for (bool cancelWhileWaiting : {false, true}) {
    SCOPED_TRACE(cancelWhileWaiting ? "task freed while it waits" : "task runs after the call");
    // An ordinary call is inside (this thread); the count it starts waits for the session.
    lock->Lock();
    TnxAbstractTaskInfo* task = nullptr;
    ASSERT_EQ(Cursor->GetRecordCountExAsync(rcoServerFilteredKeyCount, task), 0u) << LastMessage();
    // Another thread meets the ordinary call, not the task: it is refused at once.
    TnxErrorCode other = 0;
    auto start = std::chrono::steady_clock::now();
    std::thread([&] { other = Cursor->SetToBegin(); }).join();
    EXPECT_EQ(other, DBIERR_REENTERED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "refused, not made to wait";
    if (cancelWhileWaiting) {
      // Freeing the task waits for its thread, which must give up entering, not wait for us.
      TnxAbstractServerObject::Free(task);
      TnxErrorCode r = 0;
      lock->Unlock(r);
      EXPECT_EQ(r, 0u);
    } else {
      TnxErrorCode r = 0;
      lock->Unlock(r);
      TnxTaskStatus st = CountStatus(task);
      EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
      EXPECT_EQ(st.tsRecsRead, 10u);
      TnxAbstractServerObject::Free(task);
    }
    EXPECT_EQ(Cursor->SetToBegin(), 0u) << "the session is free again";
  }
}

// A kill that lands while the session's record count is inside leaves the cleanup to the count's
// thread, as it leaves the lock; the cleanup frees the count itself, whose destruction waits for
// that very thread. A hang here ends the test program (a deadline) instead of the test run.
TEST(RecordCountKill, TheCleanupRunsAndFreesTheCountInsideTheSession) {
  for (bool killerWaits : {false, true}) {
    SCOPED_TRACE(killerWaits ? "kill that waits for the cleanup (engine clean-up)" : "kill from another thread");
    TTempFolder folder;
    TEngine e;
    TnxServerSession* session = e.Session();
    TnxServerDatabase* db = e.Database(session, folder.Path);
    TnxDataDictionary d;
    DefaultIndexLayout(d, 20);
    ASSERT_EQ(db->TableBuild(false, "Trees", "", &d, tsPersistent, false), 0u) << LastMessage();
    TnxAbstractCursor* cursor = nullptr;
    ASSERT_EQ(db->CursorOpen(cursor, "Trees", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    TnxFieldsDescriptor* f = cursor->FieldsDescriptor();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(f->RecordLength()) + 4);
    for (std::int32_t i = 1; i <= 20; ++i) {
      f->InitRecord(rec.data());
      f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
      ASSERT_EQ(cursor->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    }
    TCountGate gate;
    TnxFilterID fid = 0;
    ASSERT_EQ(cursor->FilterAddCallback(&gate, [](void* aGate, const std::uint8_t*) {
                auto* g = static_cast<TCountGate*>(aGate);
                g->Inside = true;
                while (g->Hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return true;
              }, fid), 0u);
    ASSERT_EQ(cursor->FilterActivate(fid), 0u);
    TnxAbstractTaskInfo* task = nullptr;
    ASSERT_EQ(cursor->GetRecordCountExAsync(rcoServerFilteredKeyCount, task), 0u) << LastMessage();
    while (!gate.Inside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.Hold = false;
    });
    if (killerWaits) session->Lock()->Failed(true, true);
    else session->Kick();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!session->CleanedUp() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    opener.join();
    if (!session->CleanedUp()) {
      std::fprintf(stderr, "The killed session's cleanup did not end within 20 s (hung).\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
    EXPECT_EQ(e.Engine->CursorCount(), 0) << "the cleanup freed the cursor with its count";
    EXPECT_EQ(e.Engine->DatabaseCount(), 0);
    TnxAbstractServerObject::Close(session);
  }
}

}  // namespace
