#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/storage/nxsrTableLockContainer.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TSession : public TnxObject, public InxLockSessionInfo {
public:
  explicit TSession(std::string aUser) : User(std::move(aUser)) {}
  void GetUserInfo(TStringList& aLines) override { aLines.Add("User: " + User); }
  std::string User;
};

class TCursor : public TnxObject, public InxLockingCursor {
public:
  explicit TCursor(TSession* aSession) : Session(aSession) {}
  TnxObject* LockSession() const override { return Session; }
  TnxObject* LockCursorObject() override { return this; }
  TSession* Session;
};

struct TLockFixture {
  TTempFolder Dir;
  TTestDatabase Db{Dir.Path, false};
  TSession S1{"anna"}, S2{"boris"};
  TCursor A{&S1}, A2{&S1}, B{&S2}, C{&S2};
  TnxTableLockContainer L;
  std::unique_ptr<TTestTransaction> T1 = std::make_unique<TTestTransaction>(Db.BufMgr, &S1);
  std::unique_ptr<TTestTransaction> T2 = std::make_unique<TTestTransaction>(Db.BufMgr, &S2);
};

// Each request runs on a thread with a deadline of its own.
template <class F>
auto WithDeadline(std::uint32_t aMs, F f) {
  decltype(f()) r{};
  std::thread th([&] {
    nxSetThreadTimeout(aMs, true);
    r = f();
  });
  th.join();
  return r;
}

}  // namespace

TEST(TableLocks, WriteLocksNestAndReadLocksConflict) {
  TLockFixture f;
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, nullptr), lrGrantedNew);
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, nullptr), lrGrantedExisting);
  EXPECT_EQ(f.L.IsWriteLocked(&f.A), lpYesByUs);
  EXPECT_EQ(f.L.IsWriteLocked(&f.B), lpYesByAnother);
  EXPECT_TRUE(f.L.ReleaseWriteLock(&f.A));
  EXPECT_EQ(f.L.IsWriteLocked(&f.B), lpYesByAnother);
  EXPECT_TRUE(f.L.ReleaseWriteLock(&f.A));
  EXPECT_EQ(f.L.IsWriteLocked(&f.A), lpNotAtAll);
  EXPECT_FALSE(f.L.ReleaseWriteLock(&f.A));
  // The only reader may take the write lock; with a second reader it may not.
  EXPECT_EQ(f.L.GetReadLock(f.T1.get(), &f.A, true, nullptr), lrGrantedNew);
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, nullptr), lrGrantedNew);
  EXPECT_TRUE(f.L.ReleaseWriteLock(&f.A));
  EXPECT_EQ(f.L.GetReadLock(f.T2.get(), &f.B, true, nullptr), lrGrantedNew);
  TnxLockFailureReason why;
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, &why), lrConflictCursorReadLockSingle);
  EXPECT_NE(why.Text().find("The requested content write lock could not be granted due to a read lock conflict."),
            std::string::npos)
      << why.Text();
  EXPECT_NE(why.Text().find("User: boris"), std::string::npos);
  EXPECT_EQ(f.L.GetReadLock(f.T2.get(), &f.C, true, nullptr), lrGrantedNew);
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, &why), lrConflictCursorReadLockMultiple);
  EXPECT_NE(why.Text().find("multiple read lock conflicts."), std::string::npos);
  EXPECT_EQ(f.L.IsReadLocked(&f.A), lpYesByUs);
  f.L.ClearAllLocks(&f.A);
  EXPECT_EQ(f.L.IsReadLocked(&f.A), lpYesByAnother);
}

TEST(TableLocks, RecordLocksAndReadLocksExcludeEachOther) {
  TLockFixture f;
  EXPECT_EQ(f.L.GetReadLock(f.T1.get(), &f.A, true, nullptr), lrGrantedNew);
  // Even the requester's own read lock stands in the way of a record lock.
  EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 42, true, nullptr), lrConflictCursorReadLockSingle);
  EXPECT_TRUE(f.L.ReleaseReadLock(&f.A));
  EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 42, true, nullptr), lrGrantedNew);
  EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 42, true, nullptr), lrGrantedExisting);
  EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 42, true, nullptr), lrConflictCursorRecordLockSingle);
  EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 7, true, nullptr), lrGrantedNew);
  EXPECT_EQ(f.L.IsRecordLocked(&f.B, 42), lpYesByAnother);
  EXPECT_EQ(f.L.IsRecordLocked(&f.B, 7), lpYesByUs);
  EXPECT_EQ(f.L.IsRecordLocked(&f.B, 8), lpNotAtAll);
  EXPECT_EQ(f.L.GetReadLock(f.T1.get(), &f.C, true, nullptr), lrConflictCursorRecordLockMultiple);
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, nullptr), lrConflictCursorRecordLockSingle);
}

TEST(TableLocks, ARequestThatWouldWaitForItsOwnSessionFailsAtOnce) {
  TLockFixture f;
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, false, nullptr), lrGrantedNew);
  TnxLockFailureReason why;
  // A deadline of a minute, so that "at once" and "after waiting" lie far apart on a loaded machine.
  auto start = std::chrono::steady_clock::now();
  TnxLockResult r = WithDeadline(60000, [&] { return f.L.GetWriteLock(f.T1.get(), &f.A2, false, &why); });
  EXPECT_EQ(r, lrConflictCursorWriteLock);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(why.SameSession());
  EXPECT_NE(why.Text().find("<[--!LockError.SameSession=1!--]>"), std::string::npos) << why.Text();
  EXPECT_NE(why.Text().find("<[--!LockError.Request=lrtWriteLock!--]>"), std::string::npos);
  EXPECT_NE(why.Text().find("<[--!LockError.Result=lrConflictCursorWriteLock!--]>"), std::string::npos);
}

TEST(TableLocks, AWaitingRequestGetsTheLockWhenItIsLetGo) {
  TLockFixture f;
  EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, false, nullptr), lrGrantedNew);
  std::thread releaser([&] {
    while (f.L.WaitingCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.L.ReleaseWriteLock(&f.A);
  });
  // The deadline only bounds a hang: the releaser may see the waiter late on a loaded machine.
  TnxLockResult r = WithDeadline(60000, [&] { return f.L.GetWriteLock(f.T2.get(), &f.B, false, nullptr); });
  releaser.join();
  EXPECT_EQ(r, lrGrantedNew);
  EXPECT_EQ(f.L.IsWriteLocked(&f.B), lpYesByUs);
  EXPECT_EQ(f.L.WaitingCount(), 0);
  // Without time left a request is refused without waiting.
  auto start = std::chrono::steady_clock::now();
  r = WithDeadline(5, [&] { return f.L.GetWriteLock(f.T1.get(), &f.A, false, nullptr); });
  EXPECT_EQ(r, lrConflictCursorWriteLock);
  r = WithDeadline(300, [&] { return f.L.GetWriteLock(f.T1.get(), &f.A, false, nullptr); });
  EXPECT_EQ(r, lrConflictCursorWriteLock);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST(TableLocks, AReleasedRecordLockHoldsOffOtherTransactionsUntilTheEnd) {
  TLockFixture f;
  EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 1, true, nullptr), lrGrantedNew);
  EXPECT_TRUE(f.L.ReleaseRecordLock(&f.A, 1, f.T1.get()));
  EXPECT_EQ(f.L.LockTransaction(), f.T1.get());
  TnxLockFailureReason why;
  EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 2, true, &why), lrConflictTransaction);
  EXPECT_NE(why.Text().find("due to a transaction conflict."), std::string::npos);
  EXPECT_NE(why.Text().find("User: anna"), std::string::npos);
  EXPECT_EQ(f.L.GetReadLock(f.T2.get(), &f.B, true, nullptr), lrConflictTransaction);
  EXPECT_EQ(f.L.GetWriteLock(f.T2.get(), &f.B, true, nullptr), lrConflictTransaction);
  EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 2, true, nullptr), lrGrantedNew);  // its own transaction
  f.L.EndTransaction(f.T2.get());  // another transaction's end changes nothing
  EXPECT_EQ(f.L.LockTransaction(), f.T1.get());
  f.L.EndTransaction(f.T1.get());
  EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 3, true, nullptr), lrGrantedNew);
  // A corrupted transaction does not take the table.
  f.T2->MarkCorrupted();
  EXPECT_TRUE(f.L.ReleaseRecordLock(&f.B, 3, f.T2.get()));
  EXPECT_EQ(f.L.LockTransaction(), nullptr);
}

// A lock for one change goes without an entry only for a cursor of the transaction the records
// are bound to, and only where no other cursor holds the record, a read lock or the write lock.
TEST(TableLocks, ALockForOneChangeIsImpliedOnlyWhereNobodyElseCanHoldTheRecord) {
  struct TCase {
    const char* Name;
    std::function<void(TLockFixture&)> Setup;
    bool Bound;      // the records bound to T1 before the request (after Setup, or before when Late)
    bool Implied;    // A's request for record 5 in T1 needs no entry
    TnxLockResult Result;
    bool Late = false;
  };
  const std::vector<TCase> cases = {
      {"unbound", [](TLockFixture&) {}, false, false, lrGrantedNew},
      {"bound", [](TLockFixture&) {}, true, true, lrGrantedNew},
      {"record held by another session",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 5, true, nullptr), lrGrantedNew); }, true,
       false, lrConflictCursorRecordLockSingle},
      {"record held by the same cursor",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 5, true, nullptr), lrGrantedNew); }, true,
       false, lrGrantedExisting},
      {"another record held by another session",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 6, true, nullptr), lrGrantedNew); }, true,
       true, lrGrantedNew},
      {"write lock of another cursor",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A2, true, nullptr), lrGrantedNew); }, true,
       false, lrConflictCursorWriteLock, true},
      {"own write lock",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetWriteLock(f.T1.get(), &f.A, true, nullptr), lrGrantedNew); }, true, true,
       lrGrantedNew, true},
      {"read lock",
       [](TLockFixture& f) { EXPECT_EQ(f.L.GetReadLock(f.T1.get(), &f.A2, true, nullptr), lrGrantedNew); }, true,
       false, lrConflictCursorReadLockSingle, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLockFixture f;
    if (!c.Late) c.Setup(f);
    if (c.Bound) {
      ASSERT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 1, true, nullptr), lrGrantedNew);
      ASSERT_TRUE(f.L.ReleaseRecordLock(&f.A, 1, f.T1.get()));
      ASSERT_EQ(f.L.LockTransaction(), f.T1.get());
    }
    if (c.Late) c.Setup(f);
    bool implied = true;
    EXPECT_EQ(f.L.GetRecordLockForChange(f.T1.get(), &f.A, 5, true, nullptr, implied), c.Result);
    EXPECT_EQ(implied, c.Implied);
    // An implied lock leaves no entry; a granted one is held as by GetRecordLock.
    const bool entry = nxLockGranted(c.Result) && !c.Implied;
    EXPECT_EQ(f.L.IsRecordLocked(&f.A, 5), entry ? lpYesByUs : (c.Result == lrConflictCursorRecordLockSingle
                                                                    ? lpYesByAnother
                                                                    : lpNotAtAll));
    // Nobody of another transaction gets the record while the table is bound.
    if (c.Bound) {
      EXPECT_FALSE(nxLockGranted(f.L.GetRecordLock(f.T2.get(), &f.C, 5, true, nullptr)));
    }
  }
  // Without a transaction nothing is implied.
  TLockFixture f;
  bool implied = true;
  EXPECT_EQ(f.L.GetRecordLockForChange(nullptr, &f.A, 5, true, nullptr, implied), lrGrantedNew);
  EXPECT_FALSE(implied);
}

// While the records are bound and the container holds no entry the answer is given without the
// gate; it must follow every entry made and let go since, and the end of the binding.
TEST(TableLocks, AnImpliedLockFollowsTheEntriesAsTheyComeAndGo) {
  TLockFixture f;
  // Another session's record lock from before the binding stays in the way of its own record.
  ASSERT_EQ(f.L.GetRecordLock(f.T2.get(), &f.B, 7, true, nullptr), lrGrantedNew);
  ASSERT_EQ(f.L.GetRecordLock(f.T1.get(), &f.A, 1, true, nullptr), lrGrantedNew);
  ASSERT_TRUE(f.L.ReleaseRecordLock(&f.A, 1, f.T1.get()));
  ASSERT_EQ(f.L.LockTransaction(), f.T1.get());
  auto ask = [&f](std::int64_t aRefNr, bool& aImplied) {
    aImplied = true;
    return f.L.GetRecordLockForChange(f.T1.get(), &f.A, aRefNr, true, nullptr, aImplied);
  };
  bool implied = false;
  EXPECT_EQ(ask(7, implied), lrConflictCursorRecordLockSingle);
  EXPECT_FALSE(implied);
  EXPECT_EQ(ask(5, implied), lrGrantedNew);
  EXPECT_TRUE(implied);
  ASSERT_TRUE(f.L.ReleaseRecordLock(&f.B, 7, f.T2.get()));
  EXPECT_EQ(f.L.LockTransaction(), f.T1.get()) << "another transaction's release leaves the binding";
  EXPECT_EQ(ask(7, implied), lrGrantedNew);
  EXPECT_TRUE(implied) << "the other session's record is free now";

  struct TStep {
    const char* Name;
    std::function<void()> Take, LetGo;
    TnxLockResult Result;  // asking for record 5 while taken
  };
  const std::vector<TStep> steps = {
      {"read lock of a cursor of the session", [&] { f.L.GetReadLock(f.T1.get(), &f.A2, true, nullptr); },
       [&] { f.L.ReleaseReadLock(&f.A2); }, lrConflictCursorReadLockSingle},
      {"write lock of a cursor of the session", [&] { f.L.GetWriteLock(f.T1.get(), &f.A2, true, nullptr); },
       [&] { f.L.ClearCursorLocks(&f.A2); }, lrConflictCursorWriteLock},
      {"the record locked by another cursor of the session",
       [&] { f.L.GetRecordLock(f.T1.get(), &f.A2, 5, true, nullptr); }, [&] { f.L.ClearRecordLocks(&f.A2); },
       lrConflictCursorRecordLockSingle},
      {"the record locked by the asking cursor", [&] { f.L.GetRecordLock(f.T1.get(), &f.A, 5, true, nullptr); },
       [&] { f.L.ReleaseRecordLock(&f.A, 5, f.T1.get()); }, lrGrantedExisting},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Take();
    EXPECT_EQ(ask(5, implied), s.Result);
    EXPECT_FALSE(implied);
    // Another session is refused whatever the entries.
    EXPECT_FALSE(nxLockGranted(f.L.GetRecordLock(f.T2.get(), &f.C, 5, true, nullptr)));
    s.LetGo();
    EXPECT_EQ(ask(5, implied), lrGrantedNew);
    EXPECT_TRUE(implied);
    EXPECT_EQ(f.L.IsRecordLocked(&f.A, 5), lpNotAtAll);
  }

  // The end of the transaction ends the binding: the same request makes an entry again.
  f.L.EndTransaction(f.T1.get());
  EXPECT_EQ(ask(5, implied), lrGrantedNew);
  EXPECT_FALSE(implied);
  EXPECT_EQ(f.L.IsRecordLocked(&f.A, 5), lpYesByUs);
  EXPECT_EQ(f.L.GetRecordLock(f.T2.get(), &f.C, 5, true, nullptr), lrConflictCursorRecordLockSingle);
}

TEST(TableLocks, TheStateGoesIntoExceptionData) {
  TLockFixture f;
  f.L.GetReadLock(f.T1.get(), &f.A, true, nullptr);
  f.L.GetReadLock(f.T1.get(), &f.A, true, nullptr);
  f.L.ReleaseReadLock(&f.A);
  Ref<InxExceptionDataContainer> c = nxCreateExceptionDataContainer("Lock", &f.L, {});
  f.L.GetExceptionData(*c);
  std::string text = c->ToString();
  for (const char* part : {"ActiveLocks", "TableLocks", "WriteLock", "ReadLocks", "[0]", "RecordLocks",
                           "WaitingLockRequest"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}
