// Sessions on threads of their own move amounts between the records of shared tables in
// transactions, while a record-count task runs beside them. Refusals may come only as the
// documented codes; afterwards the sum is unchanged, every index agrees with the records, and the
// records equal a serial replay of the transactions that committed. Two small cases make the
// upgrade deadlock (10255) and crossed waits (10249) happen on purpose. Each record carries a word
// of its balance in a full-text indexed note, so the full-text index is written by the same racing
// transactions and must agree with the records too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/base/nxsdFullTextDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdFullTextTokenSources.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/storage/nxseFullTextCursorEngine.h"
#include "engine/storage/nxseFullTextTableEngine.h"
#include "engine/storage/tests/FullTextKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int kAccounts = 16;
constexpr std::int32_t kStart = 1000;

std::unique_ptr<TnxDataDictionary> AccountsDictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Balance", "", nxtInt32, 0, 0, true);
  auto* a = d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(a->KeyDescriptor())->Add("Id");
  auto* b = d->IndicesDescriptor()->AddIndex("ByBalance", 0, idAll, "");
  dynamic_cast<TnxCompKeyDescriptor*>(b->KeyDescriptor())->Add("Balance");
  // The full-text index locates records by a unique Word32 key.
  d->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  f.AddField("Loc", "", nxtWord32, 0, 0, true);
  f.AddField("Note", "", nxtNullString, 40, 0, false);
  auto* l = d->IndicesDescriptor()->AddIndex("ByLoc", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(l->KeyDescriptor())->Add("Loc");
  TnxFulltextIndexDescriptor* fi =
      nxEnsureFulltextDescriptor(d.get())->AddFulltextIndex("Words", nullptr, d->IndicesDescriptor()->IndexCount() - 1);
  fi->AddFieldTokenExtractor(3);
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("Tokens"))->AddIndex(0);
  d->CheckValid(false);
  return d;
}

// The note of a balance: a word chosen by it (Czech, mixed case, so the filters have work), and
// the word as the index keeps it.
const std::pair<const char*, const char*> kNoteWords[] = {{"Lípa", "lípa"},   {"DUB", "dub"},     {"javor", "javor"},
                                                          {"Habr", "habr"},   {"jasan", "jasan"}, {"OLŠE", "olše"},
                                                          {"bříza", "bříza"}};
const std::pair<const char*, const char*>& NoteWordOf(std::int32_t aBalance) {
  const int n = static_cast<int>(std::size(kNoteWords));
  return kNoteWords[((aBalance % n) + n) % n];
}
std::string NoteOf(std::int32_t aBalance) { return std::string("Účet ") + NoteWordOf(aBalance).first; }

struct TClient {
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxAbstractCursor* Cur[2] = {nullptr, nullptr};
  void Open(TEngine& aE, const std::string& aPath, std::uint32_t aTimeout) {
    Session = aE.Session(aTimeout);
    Db = aE.Database(Session, aPath, nullptr, omReadWrite, smShared, aTimeout);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(Db->CursorOpen(Cur[t], t ? "B" : "A", "", omReadWrite, smShared, aTimeout, false), 0u);
      EXPECT_EQ(Cur[t]->SwitchToIndex("ById", 0, false), 0u);
    }
  }
  void Close() {
    for (auto* c : Cur)
      if (c) TnxAbstractServerObject::Free(c);
    TnxAbstractServerObject::Close(Session);
  }
  bool InTransaction() { return Db->ServerTransContext()->Transaction() != nullptr; }
  void RollbackAll() {
    while (InTransaction())
      if (Db->TransContext()->TransactionRollback() != 0) break;
  }
  // Adds aDelta to account aId of table aTable.
  TnxErrorCode Add(int aTable, std::int32_t aId, std::int32_t aDelta, TnxLockType aReadLock) {
    TnxAbstractCursor* c = Cur[aTable];
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> buf(f->RecordLength() + 4);
    f->InitRecord(buf.data());
    f->fsdSetFieldByIndexAsVariant(buf.data(), 0, TVariant(aId));
    TnxErrorCode r = c->SetToKey(skaEqualFirst, 1, 0, false, buf.data());
    if (r == 0) r = c->RecordGetNext(aReadLock, buf.data());
    if (r != 0) return r;
    std::int32_t bal = f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInteger();
    f->fsdSetFieldByIndexAsVariant(buf.data(), 1, TVariant(bal + aDelta));
    f->fsdSetFieldByIndexAsVariant(buf.data(), 3, TVariant(NoteOf(bal + aDelta)));
    return c->RecordModify(buf.data(), true);
  }
};

class CursorConcurrency : public ::testing::Test {
protected:
  void TearDown() override {
    if (Owner.Session) Owner.Close();
  }
  void Build() {
    TnxServerSession* s = E.Session();
    TnxServerDatabase* db = E.Database(s, Folder.Path);
    for (const char* name : {"A", "B"}) {
      auto d = AccountsDictionary();
      ASSERT_EQ(db->TableBuild(false, name, "", d.get(), tsPersistent, false), 0u);
      TnxAbstractCursor* c = nullptr;
      ASSERT_EQ(db->CursorOpen(c, name, "", omReadWrite, smShared, 10000, false), 0u);
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
      for (int i = 0; i < kAccounts; ++i) {
        std::vector<std::uint8_t> rec(f->RecordLength() + 4);
        f->InitRecord(rec.data());
        f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
        f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(kStart));
        f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(static_cast<std::int64_t>(i + 1)));
        f->fsdSetFieldByIndexAsVariant(rec.data(), 3, TVariant(NoteOf(kStart)));
        ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u);
      }
      ASSERT_EQ(db->TransContext()->TransactionCommit(), 0u);
      TnxAbstractServerObject::Free(c);
    }
    TnxAbstractServerObject::Close(s);
    Owner.Open(E, Folder.Path, 10000);
  }
  // Balances of a table read in an index (or the record order), by account.
  std::map<std::int32_t, std::int32_t> Balances(int aTable, const char* aIndex, bool aCheckSorted) {
    TnxAbstractCursor* c = nullptr;
    EXPECT_EQ(Owner.Db->CursorOpen(c, aTable ? "B" : "A", "", omReadOnly, smShared, 10000, false), 0u);
    EXPECT_EQ(c->SwitchToIndex(aIndex, aIndex[0] ? 0 : -1, false), 0u);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> buf(f->RecordLength() + 4);
    std::map<std::int32_t, std::int32_t> m;
    std::int32_t last = INT32_MIN;
    c->SetToBegin();
    while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
      std::int32_t id = f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger();
      std::int32_t bal = f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInteger();
      EXPECT_TRUE(m.emplace(id, bal).second) << "account " << id << " twice in " << aIndex;
      if (aCheckSorted) {
        EXPECT_LE(last, bal) << aIndex;
      }
      last = bal;
    }
    TnxAbstractServerObject::Free(c);
    return m;
  }
  // Word -> accounts (locations less one) as table aTable's full-text index says, read in a
  // transaction of the owner.
  std::map<std::string, std::set<std::int32_t>> IndexedWords(int aTable) {
    std::map<std::string, std::set<std::int32_t>> out;
    auto* cur = dynamic_cast<TnxServerTableCursor*>(Owner.Cur[aTable]);
    auto* ft = cur ? dynamic_cast<TnxFulltextCursorEngine*>(cur->FulltextEngine()) : nullptr;
    EXPECT_NE(ft, nullptr) << "no full-text engine on table " << aTable;
    if (!ft) return out;
    EXPECT_EQ(Owner.Db->TransContext()->TransactionStart(false, false), 0u);
    TnxBaseTransaction* trans = Owner.Db->ServerTransContext()->Transaction();
    auto* tokens = dynamic_cast<TnxBitArrayTokenIndexTableEngine*>(ft->TableEngine()->FulltextIndex(0)->fiteGetTokenIndex(0));
    EXPECT_NE(tokens, nullptr);
    if (tokens && trans)
      for (const TTokenEntry& e : TokenEntries(tokens->IndexEngine(), trans))
        for (std::uint32_t bit : BitsOf(*ft->TableEngine()->BlobEngine(), trans, e.BlobNr))
          out[e.Word].insert(static_cast<std::int32_t>((static_cast<std::uint32_t>(e.Segment) << 19) | bit) - 1);
    Owner.RollbackAll();
    return out;
  }
  TTempFolder Folder;
  TEngine E;
  TClient Owner;
};

struct TTransfer {
  int Table;
  std::int32_t From, To, Amount;
};

TEST_F(CursorConcurrency, TransfersKeepTheSumAndEqualASerialReplay) {
  Build();
  const int kThreads = 4, kTransactions = 250;
  std::mutex logLock;
  std::vector<TTransfer> committed;
  std::map<TnxErrorCode, int> refusals;
  std::atomic<bool> stop{false};
  std::atomic<int> counts{0}, badCounts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      nxSetThreadTimeout(0, true);
      TClient c;
      c.Open(E, Folder.Path, 150);
      std::mt19937 rng(1000 + t);
      auto rnd = [&](int aLo, int aHi) { return std::uniform_int_distribution<int>(aLo, aHi)(rng); };
      for (int i = 0; i < kTransactions; ++i) {
        // Two transfers, possibly across both tables, in one transaction.
        std::vector<TTransfer> mine;
        for (int k = rnd(1, 2); k > 0; --k) {
          TTransfer x{rnd(0, 1), rnd(0, kAccounts - 1), 0, rnd(1, 50)};
          do x.To = rnd(0, kAccounts - 1);
          while (x.To == x.From);
          mine.push_back(x);
        }
        TnxErrorCode r = c.Db->TransContext()->TransactionStart(false, false);
        ASSERT_EQ(r, 0u);
        for (const TTransfer& x : mine) {
          TnxLockType lock = rnd(0, 1) ? nxltWriteLock : nxltNoLock;
          if (r == 0) r = c.Add(x.Table, x.From, -x.Amount, lock);
          if (r == 0) r = c.Add(x.Table, x.To, x.Amount, lock);
        }
        if (r == 0) r = c.Db->TransContext()->TransactionCommit();
        std::lock_guard<std::mutex> g(logLock);
        if (r == 0) {
          committed.insert(committed.end(), mine.begin(), mine.end());
        } else {
          ++refusals[r];
          c.RollbackAll();
        }
      }
      c.Close();
    });
  }
  // The record-count task: with a filter the exact count needs a scan on the task's thread.
  std::thread counter([&] {
    nxSetThreadTimeout(0, true);
    TClient c;
    c.Open(E, Folder.Path, 10000);
    TnxFilterID fid = 0;
    ASSERT_EQ(c.Cur[0]->FilterAddCallback(nullptr, [](void*, const std::uint8_t*) { return true; }, fid), 0u);
    ASSERT_EQ(c.Cur[0]->FilterActivate(fid), 0u);
    while (!stop.load()) {
      TnxAbstractTaskInfo* task = nullptr;
      TnxErrorCode r = c.Cur[0]->GetRecordCountExAsync(rcoServerFilteredKeyCount, task);
      if (r != 0) {
        ++badCounts;
        continue;
      }
      bool done = false;
      TnxTaskStatus st;
      while (!done) {
        task->GetStatus(done, st);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // A count that met a committing writer may fail with a lock code; one that finished counts all.
      if (st.tsErrorCode == 0 && st.tsRecsRead != static_cast<std::uint32_t>(kAccounts)) ++badCounts;
      if (st.tsErrorCode == 0) ++counts;
      TnxAbstractServerObject::Free(task);
    }
    c.Close();
  });
  for (auto& th : threads) th.join();
  stop.store(true);
  counter.join();

  const std::set<TnxErrorCode> allowed{DBIERR_LOCKED, DBIERR_RECLOCKFAILED, DBIERR_DEADLOCK, DBIERR_LOCKTIMEOUT};
  std::string seen;
  for (auto& [code, n] : refusals) {
    seen += std::to_string(code) + "x" + std::to_string(n) + " ";
    EXPECT_TRUE(allowed.count(code)) << "refusal " << code;
  }
  RecordProperty("refusals", seen);
  EXPECT_GT(committed.size(), 0u) << seen;
  EXPECT_GT(counts.load(), 0);
  EXPECT_EQ(badCounts.load(), 0);
  // The serial replay of what committed.
  std::map<std::int32_t, std::int32_t> want[2];
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < kAccounts; ++i) want[t][i] = kStart;
  for (const TTransfer& x : committed) {
    want[x.Table][x.From] -= x.Amount;
    want[x.Table][x.To] += x.Amount;
  }
  for (int t = 0; t < 2; ++t) {
    std::map<std::int32_t, std::int32_t> physical = Balances(t, "", false);
    EXPECT_EQ(physical, want[t]) << "table " << t << "; refusals " << seen;
    EXPECT_EQ(Balances(t, "ById", false), physical);
    EXPECT_EQ(Balances(t, "ByBalance", true), physical);
    std::int64_t sum = 0;
    for (auto& [id, bal] : physical) sum += bal;
    EXPECT_EQ(sum, std::int64_t(kAccounts) * kStart);
    std::map<std::string, std::set<std::int32_t>> words;
    for (auto& [id, bal] : physical) {
      words["účet"].insert(id);
      words[NoteWordOf(bal).second].insert(id);
    }
    EXPECT_EQ(IndexedWords(t), words) << "full-text index of table " << t;
  }
}

TEST_F(CursorConcurrency, SecondUpgradeAskerGetsADeadlock) {
  Build();
  TClient a, b;
  // The first asker's wait lasts until the second has rolled back: a minute, so that a loaded
  // machine does not end it first.
  a.Open(E, Folder.Path, 60000);
  b.Open(E, Folder.Path, 60000);
  // Both read the table inside a transaction: two shared links.
  ASSERT_EQ(a.Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(b.Db->TransContext()->TransactionStart(false, false), 0u);
  std::vector<std::uint8_t> buf(a.Cur[0]->FieldsDescriptor()->RecordLength() + 4);
  a.Cur[0]->SetToBegin();
  b.Cur[0]->SetToBegin();
  ASSERT_EQ(a.Cur[0]->RecordGetNext(nxltNoLock, buf.data()), 0u);
  ASSERT_EQ(b.Cur[0]->RecordGetNext(nxltNoLock, buf.data()), 0u);
  // The first asks to write and waits for the other's link...
  std::atomic<TnxErrorCode> first{99};
  std::thread t([&] {
    nxSetThreadTimeout(0, true);
    first = a.Add(0, 1, 5, nxltNoLock);
  });
  // (its wait begun, whenever a loaded machine lets the thread get there; the minute bounds a hang)
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       TnxTransactionWaits::Count() == 0 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(TnxTransactionWaits::Count(), 1u) << "the first writer does not wait";
  // ...the second asker is refused at once, and its level is rolled back.
  EXPECT_EQ(b.Add(0, 2, 5, nxltNoLock), DBIERR_DEADLOCK);
  b.RollbackAll();
  t.join();
  EXPECT_EQ(first.load(), 0u) << "the first writer goes on once the other has let go";
  ASSERT_EQ(a.Db->TransContext()->TransactionCommit(), 0u);
  EXPECT_EQ(Balances(0, "ById", false)[1], kStart + 5);
  a.Close();
  b.Close();
}

TEST_F(CursorConcurrency, CrossedWaitsEndWithATimeout) {
  Build();
  TClient a, b;
  a.Open(E, Folder.Path, 400);
  b.Open(E, Folder.Path, 400);
  ASSERT_EQ(a.Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(b.Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(a.Add(0, 1, 1, nxltNoLock), 0u);  // a writes A
  ASSERT_EQ(b.Add(1, 1, 1, nxltNoLock), 0u);  // b writes B
  std::atomic<TnxErrorCode> ra{99}, rb{99};
  std::thread ta([&] {
    nxSetThreadTimeout(0, true);
    ra = a.Add(1, 2, 1, nxltNoLock);  // a wants B
  });
  std::thread tb([&] {
    nxSetThreadTimeout(0, true);
    rb = b.Add(0, 2, 1, nxltNoLock);  // b wants A
  });
  ta.join();
  tb.join();
  EXPECT_EQ(ra.load(), DBIERR_LOCKTIMEOUT);
  EXPECT_EQ(rb.load(), DBIERR_LOCKTIMEOUT);
  a.RollbackAll();
  b.RollbackAll();
  EXPECT_EQ(Balances(0, "ById", false)[1], kStart);
  EXPECT_EQ(Balances(1, "ById", false)[1], kStart);
  a.Close();
  b.Close();
}

// Sorting a table's records moves every record to a new place: all records of the table, not
// only those in the cursor's range and filter, and every index and the full-text index follow
// them, in one transaction level the caller's rollback takes back whole.
TEST_F(CursorConcurrency, SortRecordsMovesEveryRecordAndItsKeysInOneLevel) {
  Build();
  TnxAbstractCursor* c = Owner.Cur[0];
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  // More accounts, with balances that are no function of the insert order.
  const int total = 300;
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  for (int i = kAccounts; i < total; ++i) {
    f->InitRecord(rec.data());
    std::int32_t bal = static_cast<std::int32_t>((i * 7919) % 1009) - 500;
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(bal));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(static_cast<std::int64_t>(i + 1)));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 3, TVariant(NoteOf(bal)));
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  // Some records are deleted, so that the file has holes the sort must not keep.
  for (int i = 5; i < total; i += 11) {
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    ASSERT_EQ(c->SetToKey(skaEqualFirst, 1, 0, false, rec.data()), 0u);
    ASSERT_EQ(c->RecordGetNext(nxltNoLock, nullptr), 0u);
    ASSERT_EQ(c->RecordDelete(nullptr), 0u);
  }
  const std::map<std::int32_t, std::int32_t> accounts = Balances(0, "", false);
  ASSERT_EQ(accounts.size(), static_cast<std::size_t>(total - (total - 5 + 10) / 11));
  std::map<std::string, std::set<std::int32_t>> words;
  for (auto& [id, bal] : accounts) {
    words["účet"].insert(id);
    words[NoteWordOf(bal).second].insert(id);
  }
  ASSERT_EQ(IndexedWords(0), words);
  // The records in their stored order: (Balance, Id).
  auto stored = [&] {
    TnxAbstractCursor* r = nullptr;
    EXPECT_EQ(Owner.Db->CursorOpen(r, "A", "", omReadOnly, smShared, 10000, false), 0u);
    EXPECT_EQ(r->SwitchToIndex("", -1, false), 0u);
    std::vector<std::uint8_t> buf(f->RecordLength() + 4);
    std::vector<std::pair<std::int32_t, std::int32_t>> v;
    r->SetToBegin();
    while (r->RecordGetNext(nxltNoLock, buf.data()) == 0)
      v.emplace_back(f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInteger(),
                     f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
    TnxAbstractServerObject::Free(r);
    return v;
  };
  const auto before = stored();
  // The sorting cursor sees a few records only: a range on ById and a filter.
  std::vector<std::uint8_t> lo(f->RecordLength() + 4), hi(f->RecordLength() + 4);
  f->InitRecord(lo.data());
  f->InitRecord(hi.data());
  f->fsdSetFieldByIndexAsVariant(lo.data(), 0, TVariant(20));
  f->fsdSetFieldByIndexAsVariant(hi.data(), 0, TVariant(40));
  ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
  ASSERT_EQ(c->RangeSet(1, 0, false, lo.data(), true, 1, 0, false, hi.data(), true), 0u) << LastMessage();
  TnxFilterID fid = 0;
  ASSERT_EQ(c->FilterAddCallback(nullptr, [f](void*, const std::uint8_t* aRec) {
              return f->fsdGetFieldByIndexAsVariant(aRec, 0).AsInteger() % 2 == 0;
            }, fid), 0u);
  ASSERT_EQ(c->FilterActivate(fid), 0u);
  auto sortKey = [](bool aDescending) {
    auto d = AccountsDictionary();
    TnxIndexDescriptor* ix = d->IndicesDescriptor()->AddIndex("SortKey", 0, idAll, "");
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor());
    key->Add("Balance")->SetAscend(!aDescending);
    key->Add("Id");
    return d;
  };
  auto* tc = dynamic_cast<TnxServerTableCursor*>(c);
  ASSERT_NE(tc, nullptr);
  for (bool rollBack : {true, false}) {
    SCOPED_TRACE(rollBack ? "inside the caller's transaction, rolled back" : "committed");
    // The rolled-back sort has another order than the table, so that anything left of it shows.
    auto d = sortKey(!rollBack);
    if (rollBack) {
      ASSERT_EQ(Owner.Db->TransContext()->TransactionStart(false, false), 0u);
    }
    ASSERT_EQ(tc->stcSortRecords(d->IndicesDescriptor()->GetDescriptorFromName("SortKey")), 0u) << LastMessage();
    if (rollBack) {
      ASSERT_EQ(Owner.Db->TransContext()->TransactionRollback(), 0u);
    }
    auto after = stored();
    if (rollBack) {
      EXPECT_EQ(after, before) << "the caller's rollback takes the whole sort back";
    } else {
      auto want = before;
      std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
      EXPECT_EQ(after, want) << "every record, in the sort's order";
    }
    // Every index finds every record, and the full-text index names the same accounts.
    for (const char* index : {"", "ById", "ByBalance", "ByLoc"})
      EXPECT_EQ(Balances(0, index, std::string(index) == "ByBalance"), accounts) << "index " << index;
    EXPECT_EQ(IndexedWords(0), words);
  }
  // The cursor keeps its view.
  std::vector<std::int32_t> seen;
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) seen.push_back(f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
  std::vector<std::int32_t> wantSeen;
  for (auto& [id, bal] : accounts)
    if (id >= 20 && id <= 40 && id % 2 == 0) wantSeen.push_back(id);
  EXPECT_EQ(seen, wantSeen);
}

}  // namespace
