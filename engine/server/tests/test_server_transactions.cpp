// Transactions: nesting levels, corrupted and failed states, table locks of transaction levels
// served in arrival order with a waiting upgrade first, time-outs and conflicts inside a session,
// fail-safe commits with their journals, and rollbacks that reach the storage engines.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

namespace fs = std::filesystem;

class ServerTransactions : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    auto d = SampleDictionary();
    ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  }
  void TearDown() override { TnxAbstractServerObject::Close(Session); }
  TTempFolder Folder;
  TEngine E;
  TCursorScope Cursors;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
};

TEST_F(ServerTransactions, LevelsAndStates) {
  std::int32_t level = -1;
  EXPECT_EQ(Db->TransactionCommit(), DBIERR_NOACTIVETRAN);
  EXPECT_EQ(Db->TransactionRollback(), DBIERR_NOACTIVETRAN);
  EXPECT_EQ(Db->TransactionCorrupted(), DBIERR_NOACTIVETRAN);
  EXPECT_EQ(Db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(Db->TransactionGetLevel(level), 0u);
  EXPECT_EQ(level, 0);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(Db->TransactionGetLevel(level), 0u);
  EXPECT_EQ(level, 1);
  ASSERT_EQ(Db->TransactionCommit(), 0u);
  ASSERT_EQ(Db->TransactionGetLevel(level), 0u);
  EXPECT_EQ(level, 0) << "one commit leaves the outer level running";
  ASSERT_EQ(Db->TransactionCommit(), 0u);
  EXPECT_EQ(Db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
  // A corrupted transaction commits nothing and can only be rolled back.
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(Db->TransactionCorrupted(), 0u);
  EXPECT_EQ(Db->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED);
  EXPECT_EQ(Db->TransactionStart(false, false), DBIERR_NX_TRANSCORRUPTED);
  EXPECT_EQ(Db->TransactionRollback(), 0u);
  EXPECT_EQ(Db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
  // A failed context refuses new transactions.
  static_cast<TnxServerTransContext*>(Db->TransContext())->Failed();
  EXPECT_EQ(Db->TransactionStart(false, false), DBIERR_NX_TRANSCORRUPTED);
}

TEST_F(ServerTransactions, AFlattenedNestedRollbackCorruptsTheTransaction) {
  auto* tc = Db->ServerTransContext();
  ASSERT_EQ(tc->stcTransactionStart(false, false, false, true, false), 0u) << "no more nested levels";
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  std::int32_t level = 0;
  ASSERT_EQ(Db->TransactionGetLevel(level), 0u);
  EXPECT_EQ(level, 1) << "counted as a nesting of the outer level";
  ASSERT_EQ(Db->TransactionRollback(), 0u);
  EXPECT_EQ(Db->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED);
  EXPECT_EQ(Db->TransactionRollback(), 0u);
}

TEST_F(ServerTransactions, StartingWithCursorsOfAnotherContextStartsNothing) {
  TnxServerDatabase* other = E.Database(Session, Folder.Path);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(other->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  EXPECT_EQ(Db->TransactionStartWith(false, false, {c}), DBIERR_INVALIDHNDL);
  std::int32_t level = 0;
  EXPECT_EQ(Db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
  // With its own cursors the table is locked for the new level.
  ASSERT_EQ(other->TransactionStartWith(false, false, {c}), 0u);
  TnxServerTransaction* t = other->ServerTransContext()->Transaction();
  auto* table = static_cast<TTestTableCursor*>(c)->Table->Root();
  ASSERT_NE(t->stFindLink(table), nullptr);
  EXPECT_TRUE(t->stFindLink(table)->Exclusive());
  EXPECT_EQ(other->TransactionCommit(), 0u);
  EXPECT_EQ(table->srtTransLinksGrantedHead, nullptr) << "the commit lets the table go";
}

// A row change asks for its table's link many times over; what it is told must follow every
// change of the transaction's links: a first lock, an upgrade, a nested level and its rollback,
// with two tables asked for in turn.
TEST_F(ServerTransactions, TheLinkFoundFollowsEveryChangeOfTheLinks) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Shrubs", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* a = nullptr;
  TnxAbstractCursor* b = nullptr;
  ASSERT_EQ(Db->CursorOpen(a, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(Db->CursorOpen(b, "Shrubs", "", omReadWrite, smShared, 1000, false), 0u);
  auto* trees = static_cast<TTestTableCursor*>(a)->Table->Root();
  auto* shrubs = static_cast<TTestTableCursor*>(b)->Table->Root();
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  TnxServerTransaction* t = Db->ServerTransContext()->Transaction();
  EXPECT_EQ(t->stFindLink(trees), nullptr);
  ASSERT_EQ(t->stLockTable(trees, false, false, nullptr, DBIERR_FILELOCKED), 0u);
  TnxServerTransactionLevelTableLink* shared = t->stFindLink(trees);
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->Exclusive());
  EXPECT_EQ(t->stFindLink(shrubs), nullptr) << "the other table of the folder has no link";
  EXPECT_EQ(t->stFindLink(trees), shared);
  ASSERT_EQ(t->stLockTable(trees, true, false, nullptr, DBIERR_FILELOCKED), 0u);
  ASSERT_NE(t->stFindLink(trees), nullptr);
  EXPECT_TRUE(t->stFindLink(trees)->Exclusive()) << "the upgrade is found, not the shared link it replaced";
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  ASSERT_EQ(t->stLockTable(shrubs, true, false, nullptr, DBIERR_FILELOCKED), 0u);
  EXPECT_NE(t->stFindLink(shrubs), nullptr);
  EXPECT_TRUE(t->stFindLink(trees)->Exclusive());
  ASSERT_EQ(Db->TransactionRollback(), 0u);
  EXPECT_EQ(t->stFindLink(shrubs), nullptr) << "the nested level's link went with its rollback";
  TnxServerTransactionLevelTableLink* exclusive = t->stFindLink(trees);
  ASSERT_NE(exclusive, nullptr);
  EXPECT_TRUE(exclusive->Exclusive());
  // The link is kept under the table's name: a rename is not answered from the last look-up.
  trees->srtRename("Oaks");
  EXPECT_EQ(t->stFindLink(trees), nullptr) << "found under the old name after a rename";
  trees->srtRename("Trees");
  EXPECT_EQ(t->stFindLink(trees), exclusive);
  EXPECT_EQ(Db->TransactionCommit(), 0u);
}

// A run that joins each row of one table to rows of many others asks for their links in turn:
// each table is told its own link however many are asked between, and an upgrade of one or a
// rename of another is followed, with more tables than the transaction keeps answers for.
TEST_F(ServerTransactions, TheLinksOfManyTablesAskedInTurnAreEachTheirOwn) {
  constexpr int count = 20;
  auto d = SampleDictionary();
  std::vector<TnxServerRootTable*> tables;
  for (int i = 0; i < count; ++i) {
    const std::string name = "Shrubs" + std::to_string(i);
    ASSERT_EQ(Db->TableBuild(false, name, "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(Db->CursorOpen(c, name, "", omReadWrite, smShared, 1000, false), 0u);
    tables.push_back(static_cast<TTestTableCursor*>(c)->Table->Root());
  }
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  TnxServerTransaction* t = Db->ServerTransContext()->Transaction();
  std::vector<TnxServerTransactionLevelTableLink*> links;
  for (TnxServerRootTable* table : tables) {
    ASSERT_EQ(t->stLockTable(table, false, false, nullptr, DBIERR_FILELOCKED), 0u);
    links.push_back(t->stFindLink(table));
    ASSERT_NE(links.back(), nullptr);
  }
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < count; ++i) EXPECT_EQ(t->stFindLink(tables[i]), links[i]) << pass << " " << i;
  ASSERT_EQ(t->stLockTable(tables[5], true, false, nullptr, DBIERR_FILELOCKED), 0u);
  tables[7]->srtRename("Oaks");
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < count; ++i) {
      TnxServerTransactionLevelTableLink* link = t->stFindLink(tables[i]);
      if (i == 5) {
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->Exclusive()) << "the upgrade is found, not the shared link it replaced";
      } else if (i == 7) {
        EXPECT_EQ(link, nullptr) << "found under the old name after a rename";
      } else {
        EXPECT_EQ(link, links[i]) << pass << " " << i;
      }
    }
  tables[7]->srtRename("Shrubs7");
  EXPECT_EQ(t->stFindLink(tables[7]), links[7]);
  EXPECT_EQ(Db->TransactionCommit(), 0u);
}

TEST_F(ServerTransactions, RollbackReachesTheEngines) {
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  for (int i = 0; i < 50; ++i) {
    auto r = SampleRecord(c->FieldsDescriptor(), i, "rolled back");
    ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
  }
  ASSERT_EQ(Db->TransactionRollback(), 0u);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  auto r = SampleRecord(c->FieldsDescriptor(), 1000, "kept");
  ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
  ASSERT_EQ(Db->TransactionCommit(), 0u);
  c->SetToBegin();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()));
  std::vector<int> ids;
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0)
    ids.push_back(c->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
  EXPECT_EQ(ids, std::vector<int>{1000});
}

// ---- Table locks of transaction levels ---------------------------------------------------------------

// A client on a thread of its own: a session, a database, and table locks asked in transactions.
class TLockClient {
public:
  TLockClient(TEngine& aEngine, const std::string& aFolder, std::uint32_t aTimeout = 5000) {
    Session = aEngine.Session(aTimeout);
    Db = aEngine.Database(Session, aFolder, nullptr, omReadWrite, smShared, aTimeout);
  }
  ~TLockClient() {
    if (Worker.joinable()) Worker.join();
    TnxAbstractServerObject::Close(Session);
  }
  TnxServerRootTable* Table() {
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    if (Db->sdGetTable(t, "Trees", "", false, ro, false) != 0) throw std::runtime_error("no table");
    return t->Root();
  }
  // Starts a transaction and asks for the lock, on the calling thread.
  TnxErrorCode Lock(bool aExclusive) {
    nxSetThreadTimeout(Db->Timeout(), true);
    if (!Db->ServerTransContext()->Transaction()) Db->TransactionStart(false, false);
    Reason.Clear();
    return Db->ServerTransContext()->Transaction()->stLockTable(Table(), aExclusive, false, &Reason, DBIERR_FILELOCKED);
  }
  // The same on a thread of its own; aDone runs once the answer is there.
  void LockAsync(bool aExclusive, std::function<void(TnxErrorCode)> aDone) {
    Worker = std::thread([this, aExclusive, aDone] { aDone(Lock(aExclusive)); });
  }
  void Join() {
    if (Worker.joinable()) Worker.join();
  }
  void Commit() { Db->TransactionCommit(); }
  TnxServerSession* Session;
  TnxServerDatabase* Db;
  TnxLockFailureReason Reason;
  std::thread Worker;
};

// Waits until the table has aCount waiting requests (pending queue and upgrade); the minute only
// bounds a hang, as a loaded machine may start the requesting threads late.
void WaitForWaiters(TnxServerRootTable* aTable, int aCount) {
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < limit;) {
    int n = 0;
    {
      TnxPadlockGuard g(aTable->srtTransLinksPadlock);
      for (auto* l = aTable->srtTransLinksPendingHead; l; l = l->ttlTableNext) ++n;
      if (aTable->srtTransLinksPendingUpgrade) ++n;
    }
    if (n >= aCount) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FAIL() << "the requests did not queue";
}

TEST_F(ServerTransactions, WaitingRequestsAreServedInArrivalOrder) {
  TLockClient holder(E, Folder.Path), a(E, Folder.Path), b(E, Folder.Path), c(E, Folder.Path);
  ASSERT_EQ(holder.Lock(true), 0u);
  TnxServerRootTable* table = holder.Table();
  std::mutex m;
  std::vector<std::string> order;
  auto done = [&](const std::string& aWho) {
    return [&, aWho](TnxErrorCode aCode) {
      std::lock_guard<std::mutex> g(m);
      order.push_back(aWho + (aCode == 0 ? "" : " " + std::to_string(aCode)));
    };
  };
  a.LockAsync(false, done("a shared"));
  WaitForWaiters(table, 1);
  b.LockAsync(true, done("b exclusive"));
  WaitForWaiters(table, 2);
  c.LockAsync(false, done("c shared"));
  WaitForWaiters(table, 3);
  holder.Commit();
  a.Join();
  // c could share the table with a, but it came after b, which waits for a: it waits too.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(order, std::vector<std::string>{"a shared"});
  }
  a.Commit();
  b.Join();
  b.Commit();
  c.Join();
  c.Commit();
  EXPECT_EQ(order, (std::vector<std::string>{"a shared", "b exclusive", "c shared"}));
}

TEST_F(ServerTransactions, AWaitingUpgradeGoesFirst) {
  TLockClient a(E, Folder.Path), b(E, Folder.Path), c(E, Folder.Path);
  ASSERT_EQ(a.Lock(false), 0u);
  ASSERT_EQ(b.Lock(false), 0u);
  TnxServerRootTable* table = a.Table();
  std::mutex m;
  std::vector<std::string> order;
  auto done = [&](const std::string& aWho) {
    return [&, aWho](TnxErrorCode aCode) {
      std::lock_guard<std::mutex> g(m);
      order.push_back(aWho + (aCode == 0 ? "" : " " + std::to_string(aCode)));
    };
  };
  c.LockAsync(true, done("c exclusive"));
  WaitForWaiters(table, 1);
  a.LockAsync(true, done("a upgrade"));
  WaitForWaiters(table, 2);
  EXPECT_NE(table->srtTransLinksPendingUpgrade, nullptr);
  b.Commit();  // the upgrade is served before the queue
  a.Join();
  a.Commit();
  c.Join();
  c.Commit();
  EXPECT_EQ(order, (std::vector<std::string>{"a upgrade", "c exclusive"}));
}

TEST_F(ServerTransactions, AWaiterOutOfTimeGetsLockTimeOut) {
  TLockClient holder(E, Folder.Path), waiter(E, Folder.Path, 150);
  ASSERT_EQ(holder.Lock(true), 0u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waiter.Lock(false), DBIERR_LOCKTIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(waiter.Reason.Count() > 0, true) << "the refusal names the conflict";
  EXPECT_FALSE(waiter.Reason.SameSession());
  EXPECT_EQ(holder.Table()->srtTransLinksPendingHead, nullptr) << "the request left the queue";
  holder.Commit();
  EXPECT_EQ(waiter.Lock(false), 0u);
  waiter.Commit();
}

// A cursor as the record locks see it.
struct TLockingCursor : InxLockingCursor {
  explicit TLockingCursor(TnxObject* aSession) : Session(aSession) {}
  TnxObject* LockSession() const override { return Session; }
  TnxObject* Session;
};

TEST_F(ServerTransactions, TheHoldOfASharedLockOnTheTableLocksEndsWithTheCommit) {
  TLockClient a(E, Folder.Path);
  ASSERT_EQ(a.Lock(false), 0u);
  TnxServerRootTable* table = a.Table();
  TLockingCursor mine(a.Session), other(Session);
  TnxServerTransaction* t = a.Db->ServerTransContext()->Transaction();
  // A record lock released inside the transaction leaves the table's locks held by it.
  ASSERT_TRUE(nxLockGranted(table->Locks()->GetRecordLock(t, &mine, 7, true, nullptr)));
  ASSERT_TRUE(table->Locks()->ReleaseRecordLock(&mine, 7, t));
  EXPECT_EQ(table->Locks()->LockTransaction(), t);
  EXPECT_EQ(table->Locks()->GetRecordLock(nullptr, &other, 8, true, nullptr), lrConflictTransaction);
  a.Commit();
  EXPECT_EQ(table->Locks()->LockTransaction(), nullptr) << "the hold ends with the commit";
  ASSERT_TRUE(nxLockGranted(table->Locks()->GetRecordLock(nullptr, &other, 8, true, nullptr)));
  EXPECT_TRUE(table->Locks()->ReleaseRecordLock(&other, 8, nullptr));
}

TEST_F(ServerTransactions, AConflictInsideTheSessionIsRefusedAtOnce) {
  // Two transaction contexts of one session: the second asks for the table the first holds. The
  // second's waits may last a minute, so that "at once" and "after waiting" lie far apart on a
  // loaded machine.
  TnxAbstractTransContext* second = nullptr;
  ASSERT_EQ(Session->TransContextCreate(second, 60000), 0u);
  TnxServerDatabase* db2 = E.Database(Session, Folder.Path, second);
  TnxAbstractCursor *c1 = nullptr, *c2 = nullptr;
  ASSERT_EQ(Db->CursorOpen(c1, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(db2->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 60000, false), 0u);
  ASSERT_EQ(Db->TransactionStart(false, false), 0u);
  auto r = SampleRecord(c1->FieldsDescriptor(), 1, "first");
  ASSERT_EQ(c1->RecordInsert(nxltNoLock, r.data()), 0u);
  ASSERT_EQ(db2->TransactionStart(false, false), 0u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c2->RecordInsert(nxltNoLock, r.data()), DBIERR_CONFLICTINGLOCKSESSION);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "no waiting for oneself";
  std::string msg = LastMessage();
  EXPECT_NE(msg.find("could not be granted due to a conflicting exclusive transaction lock"), std::string::npos) << msg;
  EXPECT_NE(msg.find("TableName: Trees"), std::string::npos) << msg;
  EXPECT_EQ(db2->TransactionRollback(), 0u);
  EXPECT_EQ(Db->TransactionCommit(), 0u);
}

TEST_F(ServerTransactions, CommitBracketKeepsReadersFromHalfWrittenContent) {
  // A reader outside transactions takes the content's read side; a committer holds the write side
  // only while it writes its blocks into the cache, not while the files go to disk.
  TnxServerRootTable* table = nullptr;
  {
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    ASSERT_EQ(Db->sdGetTable(t, "Trees", "", false, ro, false), 0u);
    table = t->Root();
  }
  table->srtBeginCommit();
  std::atomic<bool> read{false};
  std::thread reader([&] {
    table->srtBeginRead();
    read = true;
    table->srtEndRead();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(read.load());
  table->srtEndCommit(nullptr);
  reader.join();
  EXPECT_TRUE(read.load()) << "readers go on before the commit's flush ends";
  bool canClose = true;
  std::thread other([&] { canClose = table->srtCanClose(false, false, 0); });
  other.join();
  EXPECT_FALSE(canClose) << "the commit padlock is still held";
  table->srtCommitDone();
  EXPECT_TRUE(table->srtCanClose(false, false, 0));
}

// ---- Fail-safe commits ----------------------------------------------------------------------------

TEST_F(ServerTransactions, AFailSafeTransactionJournalsItsFolder) {
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(Db->TransactionStart(true, false), 0u);
  TnxServerTransaction* t = Db->ServerTransContext()->Transaction();
  EXPECT_EQ(t->Journal(), nullptr) << "no journal before the first change";
  auto r = SampleRecord(c->FieldsDescriptor(), 1, "journaled");
  ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
  ASSERT_NE(t->Journal(), nullptr);
  EXPECT_EQ(fs::path(t->Journal()->FileName()).parent_path(), fs::path(Folder.Path));
  EXPECT_EQ(fs::path(t->Journal()->FileName()).filename(), std::to_string(t->LSN()) + ".n$2");
  // A change in a second folder is refused: journals recover one folder each.
  TTempFolder second;
  TnxServerDatabase* db2 = E.Database(Session, second.Path, Db->TransContext());
  auto d = SampleDictionary(false);
  ASSERT_EQ(db2->TableBuild(false, "Hedges", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* c2 = nullptr;
  ASSERT_EQ(db2->CursorOpen(c2, "Hedges", "", omReadWrite, smShared, 1000, false), 0u);
  auto r2 = SampleRecord(c2->FieldsDescriptor(), 1, "elsewhere");
  EXPECT_EQ(c2->RecordInsert(nxltNoLock, r2.data()), DBIERR_NOTSUPPORTED);
  EXPECT_NE(LastMessage().find("one folder only"), std::string::npos);
  ASSERT_EQ(Db->TransactionCommit(), 0u) << LastMessage();
  // A journal left complete holds only what the files hold once they are on disk.
  EXPECT_EQ(JournalsLeftThatChangeFiles(Folder.Path), std::vector<std::string>{}) << "the files are on disk";
}

TEST(ServerFailSafe, ForcedFailSafeByTheEngineOption) {
  TTempFolder folder;
  TEngine e(nxOption(seoForceFailSafe));
  TCursorScope cursors;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = SampleDictionary(false);
  ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(db->TransactionStart(false, false), 0u);
  auto r = SampleRecord(c->FieldsDescriptor(), 1, "x");
  ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
  EXPECT_NE(db->ServerTransContext()->Transaction()->Journal(), nullptr);
  ASSERT_EQ(db->TransactionCommit(), 0u);
  TnxAbstractServerObject::Close(s);
}

}  // namespace
