// Object locks on the embedded engine: temporary locks in the in-memory table, permanent locks
// in "Locks", the answers and messages of the manager, and writes that refuse a lock another
// client took since the check.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dbaccess/JIV_Vizer4Engine.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

class Locks : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    ASSERT_TRUE(Session->DatabaseCreate("OTHER", {TVariant(Folder + "/other")}) ||
                Session->DatabaseExists("OTHER"));
    Lock = MakeRef<TLockMgr>();
    Lock->Activate();
  }
  void TearDown() override {
    Lock->Deactivate();
    Lock = nullptr;
    TablesFixture::TearDown();
  }
  void As(std::uint32_t User) { SysAdmin->User = User; }
  Ref<TLockMgr> Lock;
  const TGrfIdt A = TGrfIdt::Make(2, 10, 0, 1);
  const TGrfIdt B = TGrfIdt::Make(2, 10, 0, 2);
};

TEST_F(Locks, TemporaryLocksBelongToTheirUserAndExpireAfterTwelveHours) {
  Asc->Time = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
  ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", A, "úprava koruny", false)) << Lock->LastMsg();
  EXPECT_EQ(Lock->LastMsg(), "zamknuto Ok");
  TLockRec r{};
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltTemporary);
  // Fields of the packed record are copied out: the assertions bind references, which a
  // misaligned field cannot take.
  EXPECT_EQ(std::uint32_t{r.LockUser}, 1u);
  EXPECT_NEAR(r.ExpireTime, Asc->Time + 0.5, 1.0 / 86400000);
  r.TableName.Clear();
  r.Description.Clear();
  // Another table name or object is not locked.
  EXPECT_TRUE(Lock->Unlocked("DATA", "Keře", A, false));
  EXPECT_TRUE(Lock->Unlocked("DATA", "Stromy", B, false));
  // The owner may go on and renew it.
  EXPECT_TRUE(Lock->Unlocked("DATA", "Stromy", A, false));
  Asc->Time += 0.25;
  EXPECT_TRUE(Lock->Acquire("DATA", "Stromy", A, "", false));

  As(2);
  EXPECT_FALSE(Lock->Unlocked("DATA", "Stromy", A, false));
  EXPECT_EQ(Lock->LastMsg(), "dočasně uzamčeno uživatelem Novák (od 01.03.2026 14:00:00)");
  EXPECT_FALSE(Lock->Acquire("DATA", "Stromy", A, "jiná práce", false));
  EXPECT_EQ(Lock->LastMsg(), "dočasně uzamčeno uživatelem Novák (od 01.03.2026 14:00:00)");
  EXPECT_FALSE(Lock->Release("DATA", "Stromy", A));
  EXPECT_EQ(Lock->LastMsg(), "uzamčeno uživatelem Novák");

  // After twelve hours the lock counts for nothing and another user takes it over.
  Asc->Time += 0.5;
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltUnlocked);
  EXPECT_TRUE(Lock->Acquire("DATA", "Stromy", A, "jiná práce", false)) << Lock->LastMsg();
  As(1);
  EXPECT_FALSE(Lock->Unlocked("DATA", "Stromy", A, false));
  EXPECT_EQ(Lock->LastMsg().rfind("dočasně uzamčeno uživatelem Dvořák (od ", 0), 0u) << Lock->LastMsg();
  EXPECT_NE(Lock->LastMsg().find(") z důvodu jiná práce"), std::string::npos);

  As(2);
  EXPECT_TRUE(Lock->Release("DATA", "Stromy", A));
  EXPECT_EQ(Lock->LastMsg(), "odemknuto Ok");
  EXPECT_FALSE(Lock->Release("DATA", "Stromy", A));
  EXPECT_EQ(Lock->LastMsg(), "pokus o odemknutí nezamčeného");
  // Temporary locks are not archived.
  EXPECT_TRUE(Archive->Entries.empty());
}

TEST_F(Locks, PermanentLocksAreArchivedWordedAndBlockTemporaryOnes) {
  Asc->Time = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
  const TDateTime never = EncodeDate(2999, 12, 31);
  const TDateTime almost = EncodeDateTime(2999, 12, 29, 10, 30, 0, 0);
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", A, "", never)) << Lock->LastMsg();
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", B, "kácení", almost, 2)) << Lock->LastMsg();
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_EQ(Archive->Entries[0].Table, "Locks");
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  EXPECT_EQ(Archive->Entries[1].Idt.Number, 2);

  TLockRec r{};
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltPermanent);
  r.TableName.Clear();
  r.Description.Clear();
  // Another database never sees the permanent table's locks.
  EXPECT_EQ(Lock->Info("OTHER", "Stromy", A, r), ltUnlocked);

  // The user's own permanent lock: unlocked when asked to ignore it, yet a temporary lock is refused.
  EXPECT_TRUE(Lock->Unlocked("DATA", "Stromy", A, true));
  EXPECT_FALSE(Lock->Unlocked("DATA", "Stromy", A, false));
  EXPECT_EQ(Lock->LastMsg(), "trvale uzamčeno uživatelem Novák (od 01.03.2026 8:00:00)");
  EXPECT_FALSE(Lock->Acquire("DATA", "Stromy", A, "", true));
  EXPECT_FALSE(Lock->Unlocked("DATA", "Stromy", B, false));
  EXPECT_EQ(Lock->LastMsg(), "do 29.12.2999 10:30:00 uzamčeno uživatelem Dvořák (od 01.03.2026 8:00:00) z důvodu kácení");

  // Release of a permanent lock through the temporary call keeps it.
  EXPECT_TRUE(Lock->Release("DATA", "Stromy", A));
  EXPECT_EQ(Lock->LastMsg(), "zůstává trvalý zámek");
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltPermanent);
  r.TableName.Clear();
  r.Description.Clear();

  // The lock table shows "never" as 0 and names the user.
  Ref<IjivDataSource> src = Lock->Permanent()->FetchDataSource();
  ASSERT_TRUE(src);
  TLockRec s{};
  s.TableName.SetText("Stromy");
  s.SetIdt(A);
  ASSERT_TRUE(Lock->Permanent()->RecordRead(&s));
  EXPECT_EQ(src->GetValue(&s, "ExpireTime").AsDouble(), 0.0);
  EXPECT_EQ(src->GetValue(&s, "LockUser").AsString(), "Novák");
  EXPECT_EQ(src->GetValue(&s, "Kind").AsString(), GrfKindName(2));
  s.SetIdt(B);
  ASSERT_TRUE(Lock->Permanent()->RecordRead(&s));
  EXPECT_NEAR(src->GetValue(&s, "ExpireTime").AsDouble(), almost, 1.0 / 86400000);
  src->RecordNull(&s);

  // Only the owner releases, unless all users are allowed.
  EXPECT_FALSE(Lock->ReleasePermanent("DATA", "Stromy", B, false));
  EXPECT_EQ(Lock->LastMsg(), "uzamčeno uživatelem Dvořák");
  EXPECT_TRUE(Lock->ReleasePermanent("DATA", "Stromy", B, true));
  EXPECT_EQ(Lock->LastMsg(), "odemknuto Ok");
  EXPECT_EQ(Archive->Entries.back().HasNew, false);
  EXPECT_EQ(Archive->Entries.back().HasOld, true);
  ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", B, "", false));
  EXPECT_FALSE(Lock->ReleasePermanent("DATA", "Stromy", B, true));
  EXPECT_EQ(Lock->LastMsg(), "pokus o odemknutí dočasného zámku");
}

TEST_F(Locks, AWriteRefusesALockAnotherClientTookSinceTheCheck) {
  // Two clients: managers of their own over the same server tables.
  Ref<TLockMgr> other = MakeRef<TLockMgr>();
  other->Activate();
  Ref<ILockFile> temp = Lock->TempLocks("DATA");
  ASSERT_TRUE(temp);

  // This client checked: nothing there. Meanwhile the other client locks the object.
  TLockRec seen{};
  ASSERT_FALSE(temp->Read("Stromy", A, seen));
  As(2);
  ASSERT_TRUE(other->Acquire("DATA", "Stromy", A, "", false)) << other->LastMsg();
  As(1);
  TLockRec mine{};
  mine.TableName.SetText("Stromy");
  mine.SetIdt(A);
  mine.LockUser = 1;
  mine.LockTime = Asc->Time;
  mine.ExpireTime = Asc->Time + 0.5;
  EXPECT_FALSE(temp->WriteIfUnchanged(mine, nullptr));
  // The same when the check saw an expired lock that the other client has renewed since.
  TLockRec stale{};
  ASSERT_TRUE(temp->Read("Stromy", A, stale));
  stale.LockTime -= 1;
  EXPECT_FALSE(temp->WriteIfUnchanged(mine, &stale));
  TLockRec r{};
  ASSERT_TRUE(temp->Read("Stromy", A, r));
  EXPECT_EQ(std::uint32_t{r.LockUser}, 2u);
  // The manager's own answer names the other client's lock.
  EXPECT_FALSE(Lock->Acquire("DATA", "Stromy", A, "", false));
  EXPECT_EQ(Lock->LastMsg().rfind("dočasně uzamčeno uživatelem Dvořák", 0), 0u);
  for (TLockRec* x : {&seen, &mine, &stale, &r}) {
    x->TableName.Clear();
    x->Description.Clear();
  }
  other->Deactivate();
}

// Two clients over one server: each its own manager and session, on a thread of its own (the
// registry is the thread's).
class LocksOfTwoClients : public Locks {
protected:
  LocksOfTwoClients() { Route = vizertest::kVizerRoutes[1]; }
};

// Over a connection the common case of a lock costs two requests to take (the add, then the
// permanent table's read) and two to release (the read that positions the delete, the delete).
TEST_F(LocksOfTwoClients, AFreeObjectIsLockedAndReleasedInTwoRequestsEach) {
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  ASSERT_TRUE(remote);
  TnxTransportStats& stats = remote->RemoteEngine()->Transport()->Stats;
  // The first lock opens the temporary table.
  ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", B, "", false)) << Lock->LastMsg();
  ASSERT_TRUE(Lock->Release("DATA", "Stromy", B)) << Lock->LastMsg();
  std::int64_t before = stats.MessagesSent.load();
  ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", A, "", false)) << Lock->LastMsg();
  EXPECT_EQ(stats.MessagesSent.load() - before, 2);
  before = stats.MessagesSent.load();
  ASSERT_TRUE(Lock->Release("DATA", "Stromy", A)) << Lock->LastMsg();
  EXPECT_EQ(stats.MessagesSent.load() - before, 2);
  TLockRec r{};
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltUnlocked);
}

// Releases of many objects answer each object as its own Release does, whatever lock it holds,
// and leave the same locks behind; over a connection the user's own valid locks go in one request.
void ReleasesOfManyAnswerAsEachRelease(Ref<TLockMgr>& Lock, tablestest::TTestAsc& Asc, tablestest::TTestSysAdmin& Sys,
                                       TnxTransportStats* Stats) {
  const auto idt = [](int N) { return TGrfIdt::Make(2, 10, 0, N); };
  // 1, 6, 7 the user's own valid locks; 2 none; 3 another user's; 4 the user's own, expired;
  // 5 the user's permanent lock; 8 the user's own expiring in the millisecond of the release (no
  // longer valid), 9 one millisecond later (still valid).
  const auto prepare = [&] {
    Sys.User = 1;
    const TDateTime start = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
    Asc.Time = start;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(4), "", false)) << Lock->LastMsg();
    Asc.Time = start + 0.1;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(8), "", false)) << Lock->LastMsg();
    Asc.Time = start + 0.1 + 1.0 / 86400000;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(9), "", false)) << Lock->LastMsg();
    Asc.Time = start + 0.6;
    for (int n : {1, 6, 7}) ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(n), "", false)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(5), "", LockNeverExpires)) << Lock->LastMsg();
    Sys.User = 2;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(3), "", false)) << Lock->LastMsg();
    Sys.User = 1;
  };
  const auto state = [&] {
    std::string out;
    for (int n = 1; n <= 9; ++n) {
      TLockRec r{};
      out += std::to_string(Lock->Info("DATA", "Stromy", idt(n), r)) + " ";
      r.TableName.Clear();
      r.Description.Clear();
    }
    return out;
  };
  const auto clear = [&] {
    Lock->Clear("DATA", "Stromy", idt(0), idt(100));
  };
  std::vector<TGrfIdt> all;
  for (int n = 1; n <= 9; ++n) all.push_back(idt(n));

  ASSERT_NO_FATAL_FAILURE(prepare());
  std::vector<std::string> each;
  for (const TGrfIdt& i : all) {
    const bool ok = Lock->Release("DATA", "Stromy", i);
    each.push_back(std::to_string(ok) + " " + Lock->LastMsg());
  }
  const std::string afterEach = state();
  clear();

  ASSERT_NO_FATAL_FAILURE(prepare());
  std::vector<bool> released;
  std::vector<std::string> msgs;
  Lock->ReleaseMany("DATA", "Stromy", all, released, msgs);
  ASSERT_EQ(released.size(), all.size());
  ASSERT_EQ(msgs.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(std::to_string(released[i]) + " " + msgs[i], each[i]) << "object " << i + 1;
  EXPECT_EQ(state(), afterEach);
  EXPECT_EQ(each[0], "1 odemknuto Ok");
  EXPECT_EQ(each[2], "0 uzamčeno uživatelem Dvořák");
  EXPECT_EQ(each[3], "0 pokus o odemknutí nezamčeného");
  EXPECT_EQ(each[7], "0 pokus o odemknutí nezamčeného");
  EXPECT_EQ(each[8], "1 odemknuto Ok");
  clear();

  if (Stats) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const std::int64_t before = Stats->MessagesSent.load();
    Lock->ReleaseMany("DATA", "Stromy", {idt(1), idt(6), idt(7)}, released, msgs);
    EXPECT_EQ(Stats->MessagesSent.load() - before, 1);
    EXPECT_EQ(released, std::vector<bool>(3, true));
    clear();
  }
}

TEST_F(Locks, ReleasesOfManyAnswerAsEachRelease) {
  ReleasesOfManyAnswerAsEachRelease(Lock, *Asc, *SysAdmin, nullptr);
}

TEST_F(LocksOfTwoClients, ReleasesOfManyAnswerAsEachReleaseInOneRequest) {
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  ASSERT_TRUE(remote);
  ReleasesOfManyAnswerAsEachRelease(Lock, *Asc, *SysAdmin, &remote->RemoteEngine()->Transport()->Stats);
}

// Acquires of many objects answer each object as its own Acquire does, whatever lock it holds
// (none, the user's own or another's temporary one, valid or expired, a permanent one valid or
// expired, the same object twice in the batch), and leave the same locks behind: for a small
// batch (its permanent locks searched key by key), a batch of many keys (read from the extent of
// its keys) and a batch whose extent holds more permanent locks than it has keys (searched key by
// key again); over a connection the free objects of a small batch cost two requests for the
// whole batch, those of a large one a few, and the locks go back with the caller's transaction.
void AcquiresOfManyAnswerAsEachAcquire(Ref<TLockMgr>& Lock, tablestest::TTestAsc& Asc, tablestest::TTestSysAdmin& Sys,
                                       Ref<IjivSession> Session, TnxTransportStats* Stats) {
  const auto idt = [](int N) { return TGrfIdt::Make(2, 10, 0, N); };
  const TDateTime start = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
  // 1 and 8 free; 2 the user's own valid temporary lock, 10 the user's own expired one; 3 another
  // user's valid temporary lock, 4 another's expired; 5 and 9 another user's permanent locks, 6
  // another's expired permanent lock, 7 the user's own permanent lock. 8 and 9 come twice. 50 to
  // 99 carry another user's permanent locks, another table's permanent lock lies among the keys
  // of the large batch (20), and this table's another one beyond them (200).
  const auto prepare = [&] {
    Asc.Time = start;
    Sys.User = 2;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(4), "stará", false)) << Lock->LastMsg();
    Sys.User = 1;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(10), "moje stará", false)) << Lock->LastMsg();
    Asc.Time = start + 0.6;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(2), "moje", false)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(7), "", LockNeverExpires)) << Lock->LastMsg();
    Sys.User = 2;
    ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt(3), "cizí", false)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(5), "kácení", LockNeverExpires)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(6), "", start + 0.65)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(9), "", start + 2)) << Lock->LastMsg();
    for (int n = 50; n < 100; ++n)
      ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(n), "", LockNeverExpires)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Lampy", idt(20), "", LockNeverExpires)) << Lock->LastMsg();
    ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", idt(200), "", LockNeverExpires)) << Lock->LastMsg();
    Sys.User = 1;
    Asc.Time = start + 0.7;
  };
  const auto state = [&](const std::vector<TGrfIdt>& Of) {
    std::string out;
    for (const TGrfIdt& i : Of) {
      TLockRec r{};
      const TLockType t = Lock->Info("DATA", "Stromy", i, r);
      out += std::to_string(i.Number) + ":" + std::to_string(t) + "/" + std::to_string(std::uint32_t{r.LockUser}) +
             "/" + r.Description.Text() + "/" + std::to_string(r.LockTime == Asc.Time) + " ";
      r.TableName.Clear();
      r.Description.Clear();
    }
    return out;
  };
  const auto clear = [&] {
    Lock->Clear("DATA", "Stromy", idt(0), idt(1000));
    Lock->Clear("DATA", "Lampy", idt(0), idt(1000));
  };
  // Each object acquired on its own, then the batch at once from the same start: the answers in
  // order and the locks left behind are the same.
  const auto compare = [&](const std::vector<TGrfIdt>& Batch) {
    std::vector<std::string> each;
    ([&] {
      ASSERT_NO_FATAL_FAILURE(prepare());
      for (const TGrfIdt& i : Batch) {
        const bool ok = Lock->Acquire("DATA", "Stromy", i, "přesun", false);
        each.push_back(std::to_string(ok) + " " + Lock->LastMsg());
      }
    })();
    const std::string afterEach = state(Batch);
    clear();
    ([&] {
      ASSERT_NO_FATAL_FAILURE(prepare());
      std::vector<bool> acquired;
      std::vector<std::string> msgs;
      Lock->AcquireMany("DATA", "Stromy", Batch, "přesun", false, acquired, msgs);
      ASSERT_EQ(acquired.size(), Batch.size());
      ASSERT_EQ(msgs.size(), Batch.size());
      for (std::size_t i = 0; i < Batch.size(); ++i)
        EXPECT_EQ(std::to_string(acquired[i]) + " " + msgs[i], each[i]) << "place " << i;
    })();
    EXPECT_EQ(state(Batch), afterEach);
    clear();
    return each;
  };
  std::vector<TGrfIdt> batch;
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 9}) batch.push_back(idt(n));
  const std::vector<std::string> each = compare(batch);
  ASSERT_EQ(each.size(), batch.size());
  EXPECT_EQ(each[0], "1 zamknuto Ok");
  EXPECT_EQ(each[1], "1 zamknuto Ok");
  EXPECT_EQ(each[2], "0 dočasně uzamčeno uživatelem Dvořák (od 01.03.2026 22:24:00) z důvodu cizí");
  EXPECT_EQ(each[3], "1 zamknuto Ok");
  EXPECT_EQ(each[4], "0 trvale uzamčeno uživatelem Dvořák (od 01.03.2026 22:24:00) z důvodu kácení");
  EXPECT_EQ(each[5], "1 zamknuto Ok");
  EXPECT_EQ(each[6], "0 trvale uzamčeno uživatelem Novák (od 01.03.2026 22:24:00)");
  EXPECT_EQ(each[7], "1 zamknuto Ok");
  EXPECT_EQ(each[8], "0 do 03.03.2026 8:00:00 uzamčeno uživatelem Dvořák (od 01.03.2026 22:24:00)");
  EXPECT_EQ(each[9], "1 zamknuto Ok");
  EXPECT_EQ(each[10], "1 zamknuto Ok");
  EXPECT_EQ(each[11], each[8]);

  // Many keys: 1 to 10 and 20 to 47, whose extent holds four permanent locks of the table (and
  // another table's); the permanent locks are read for the 34 objects whose temporary lock went in.
  std::vector<TGrfIdt> wide = batch;
  for (int n = 20; n < 48; ++n) wide.push_back(idt(n));
  ASSERT_GE(wide.size(), TLockFile::ReadManyExtentFrom);
  const std::vector<std::string> eachWide = compare(wide);
  ASSERT_EQ(eachWide.size(), wide.size());
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(eachWide[i], each[i]) << "place " << i;
  for (std::size_t i = batch.size(); i < wide.size(); ++i) EXPECT_EQ(eachWide[i], "1 zamknuto Ok") << "place " << i;

  // Many keys whose extent (1 to 120) holds more permanent locks than the batch has keys.
  std::vector<TGrfIdt> full = batch;
  for (int n = 20; n < 50; ++n) full.push_back(idt(n));
  full.push_back(idt(95));
  full.push_back(idt(120));
  ASSERT_GE(full.size(), TLockFile::ReadManyExtentFrom);
  const std::vector<std::string> eachFull = compare(full);
  ASSERT_EQ(eachFull.size(), full.size());
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(eachFull[i], each[i]) << "place " << i;
  EXPECT_EQ(eachFull[full.size() - 2], "0 trvale uzamčeno uživatelem Dvořák (od 01.03.2026 22:24:00)");
  EXPECT_EQ(eachFull.back(), "1 zamknuto Ok");

  if (Stats) {
    std::vector<bool> acquired;
    std::vector<std::string> msgs;
    ASSERT_NO_FATAL_FAILURE(prepare());
    const std::vector<TGrfIdt> free = {idt(1), idt(8), idt(11), idt(12)};
    // Taken back with the caller's transaction: none of the locks stays.
    Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->TransactionStart(false));
    std::int64_t before = Stats->MessagesSent.load();
    Lock->AcquireMany("DATA", "Stromy", free, "", false, acquired, msgs);
    EXPECT_EQ(Stats->MessagesSent.load() - before, 2);
    EXPECT_EQ(acquired, std::vector<bool>(free.size(), true));
    db->TransactionRollback();
    for (const TGrfIdt& i : free) EXPECT_TRUE(Lock->Unlocked("DATA", "Stromy", i, false)) << i.Number;
    before = Stats->MessagesSent.load();
    Lock->AcquireMany("DATA", "Stromy", free, "", false, acquired, msgs);
    EXPECT_EQ(Stats->MessagesSent.load() - before, 2);
    EXPECT_EQ(acquired, std::vector<bool>(free.size(), true));
    Sys.User = 2;
    for (const TGrfIdt& i : free) EXPECT_FALSE(Lock->Unlocked("DATA", "Stromy", i, false)) << i.Number;
    Sys.User = 1;
    // A large free batch: the adds in one request and the extent's permanent locks in a few,
    // however many keys.
    std::vector<TGrfIdt> many;
    for (int n = 300; n < 812; ++n) many.push_back(idt(n));
    const std::size_t live = JivRefLiveCount();
    before = Stats->MessagesSent.load();
    Lock->AcquireMany("DATA", "Stromy", many, "hromadný přesun", false, acquired, msgs);
    EXPECT_LE(Stats->MessagesSent.load() - before, 6);
    EXPECT_EQ(acquired, std::vector<bool>(many.size(), true));
    for (const TGrfIdt& i : {many.front(), many[many.size() / 2], many.back()}) {
      TLockRec r{};
      EXPECT_EQ(Lock->Info("DATA", "Stromy", i, r), ltTemporary) << i.Number;
      EXPECT_EQ(r.TableName.Text(), "Stromy");
      EXPECT_EQ(r.Description.Text(), "hromadný přesun");
      r.TableName.Clear();
      r.Description.Clear();
    }
    // The batches' records share their texts: every count goes back with them.
    std::vector<bool> released;
    Lock->ReleaseMany("DATA", "Stromy", many, released, msgs);
    EXPECT_EQ(released, std::vector<bool>(many.size(), true));
    EXPECT_EQ(JivRefLiveCount(), live);
    clear();
  }
}

TEST_F(Locks, AcquiresOfManyAnswerAsEachAcquire) {
  AcquiresOfManyAnswerAsEachAcquire(Lock, *Asc, *SysAdmin, Session, nullptr);
}

TEST_F(LocksOfTwoClients, AcquiresOfManyAnswerAsEachAcquireInTwoRequests) {
  auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
  auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
  ASSERT_TRUE(remote);
  AcquiresOfManyAnswerAsEachAcquire(Lock, *Asc, *SysAdmin, Session, &remote->RemoteEngine()->Transport()->Stats);
}

// Two clients replace the same expired permanent lock, the second while the first is between its
// check and its write: exactly one of them wins, and the stored lock is the winner's.
TEST_F(LocksOfTwoClients, ReplacingOneExpiredLockExactlyOneWins) {
  Ref<ILockFile> mineFile = TLockFile::Attach("DATA", "Locks", true);
  auto* mine = dynamic_cast<TLockFile*>(mineFile.get());
  ASSERT_TRUE(mine);
  auto lockOf = [&](std::uint32_t User) {
    TLockRec r{};
    r.TableName.SetText("Stromy");
    r.SetIdt(A);
    r.LockUser = User;
    r.LockTime = Asc->Time;
    r.ExpireTime = Asc->Time + 1;
    return r;
  };
  TLockRec expired = lockOf(3);
  expired.LockTime = Asc->Time - 2;
  expired.ExpireTime = Asc->Time - 1;
  ASSERT_TRUE(mine->Write(expired));
  TLockRec seen{};
  ASSERT_TRUE(mine->Read("Stromy", A, seen));

  std::mutex m;
  std::condition_variable cv;
  bool ready = false, go = false, done = false;
  std::atomic<int> theirs{-1};
  std::string failure;
  std::thread other([&] {
    Ref<TjivManager> mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    Ref<TTableMgrsSlots> registry = MakeRef<TTableMgrsSlots>();
    registry->SetJIV(mgr);
    registry->SetASC(Asc);
    registry->SetSysAdmin(SysAdmin);
    registry->SetArchive(Archive);
    SetMapInterface(registry);
    {
      const bool added = mgr->SessionAdd(cfg);
      if (added) mgr->SetDefaultSession("eng");
      Ref<IjivSession> session = added ? mgr->SessionOpen("eng") : nullptr;
      // The server knows the database already: the first client made it.
      const bool database = session && (session->DatabaseExists("DATA") || Server.MakeDatabase(session, Folder));
      Ref<ILockFile> file = database ? TLockFile::Attach("DATA", "Locks", true) : nullptr;
      if (!file) failure = mgr->LastErrorStr() + (session ? " / " + session->LastErrorStr() : std::string());
      // This client read the expired lock too, before either write.
      TLockRec read{};
      const bool found = file && file->Read("Stromy", A, read);
      if (file && !found) failure = file->FetchLastErrorStr();
      std::unique_lock<std::mutex> l(m);
      ready = true;
      cv.notify_all();
      cv.wait(l, [&] { return go; });
      l.unlock();
      TLockRec r = lockOf(2);
      if (found) theirs = file->WriteIfUnchanged(r, &read) ? 1 : 0;
      for (TLockRec* x : {&read, &r}) {
        x->TableName.Clear();
        x->Description.Clear();
      }
      if (file) file->Close();
      l.lock();
      done = true;
      cv.notify_all();
    }
    SetMapInterface(nullptr);
  });
  // Between this client's check and its write the other one tries; it either finds the record
  // locked at once or waits for this write (then it finds the lock changed).
  mine->OnChecked = [&] {
    std::unique_lock<std::mutex> l(m);
    go = true;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(2), [&] { return done; });
  };
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return ready; });
  }
  TLockRec r = lockOf(1);
  const bool mineWon = mine->WriteIfUnchanged(r, &seen);
  mine->OnChecked = nullptr;
  {
    std::unique_lock<std::mutex> l(m);
    go = true;
    cv.notify_all();
  }
  other.join();
  EXPECT_NE(theirs.load(), -1) << "the other client did not reach the table: " << failure;
  EXPECT_NE(mineWon, theirs.load() == 1) << "exactly one client wins";
  TLockRec stored{};
  ASSERT_TRUE(mine->Read("Stromy", A, stored));
  EXPECT_EQ(std::uint32_t{stored.LockUser}, mineWon ? 1u : 2u);
  for (TLockRec* x : {&expired, &seen, &r, &stored}) {
    x->TableName.Clear();
    x->Description.Clear();
  }
}

// A temporary lock is added before the permanent table is read: a valid permanent lock found then
// refuses with its own words and leaves no temporary lock behind; an expired one does not refuse.
TEST_F(Locks, APermanentLockFoundAfterTheAddLeavesNoTemporaryLock) {
  Asc->Time = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
  As(2);
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", A, "kácení", Asc->Time + 1)) << Lock->LastMsg();
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Stromy", B, "", Asc->Time + 0.25)) << Lock->LastMsg();
  As(1);
  EXPECT_FALSE(Lock->Acquire("DATA", "Stromy", A, "úprava", false));
  EXPECT_EQ(Lock->LastMsg(),
            "do 02.03.2026 8:00:00 uzamčeno uživatelem Dvořák (od 01.03.2026 8:00:00) z důvodu kácení");
  TLockRec r{};
  EXPECT_FALSE(Lock->TempLocks("DATA")->Read("Stromy", A, r));
  EXPECT_EQ(Lock->Info("DATA", "Stromy", A, r), ltPermanent);
  EXPECT_EQ(std::uint32_t{r.LockUser}, 2u);
  // Once the permanent lock has expired the temporary one is taken.
  Asc->Time += 0.5;
  EXPECT_TRUE(Lock->Acquire("DATA", "Stromy", B, "úprava", false)) << Lock->LastMsg();
  EXPECT_EQ(Lock->Info("DATA", "Stromy", B, r), ltTemporary);
  EXPECT_EQ(std::uint32_t{r.LockUser}, 1u);
  r.TableName.Clear();
  r.Description.Clear();
}

TEST_F(Locks, ClearRemovesARangeOfObjectsAndExpiredPermanentLocks) {
  for (int n = 1; n <= 6; ++n) ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", TGrfIdt::Make(2, 10, 0, n), "", false));
  ASSERT_TRUE(Lock->Acquire("DATA", "Keře", TGrfIdt::Make(2, 10, 0, 3), "", false));
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Lampy", TGrfIdt::Make(2, 10, 0, 4), "", Asc->Time + 10));
  Lock->Clear("DATA", "Stromy", TGrfIdt::Make(2, 10, 0, 2), TGrfIdt::Make(2, 10, 0, 4));
  TLockRec r{};
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(Lock->Info("DATA", "Stromy", TGrfIdt::Make(2, 10, 0, n), r) == ltTemporary, n < 2 || n > 4) << n;
  EXPECT_EQ(Lock->Info("DATA", "Keře", TGrfIdt::Make(2, 10, 0, 3), r), ltTemporary);
  Lock->Clear("DATA", "Lampy", TGrfIdt::Make(0, 0, 0, 0), TGrfIdt::Make(255, 65535, 2147483647, 2147483647));
  EXPECT_EQ(Lock->Info("DATA", "Lampy", TGrfIdt::Make(2, 10, 0, 4), r), ltUnlocked);

  // ClearExpired removes permanent locks whose time is over, by the local clock.
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Lampy", A, "", korvi::Now() - 1));
  ASSERT_TRUE(Lock->AcquirePermanent("DATA", "Lampy", B, "", korvi::Now() + 1));
  ASSERT_TRUE(Lock->Permanent()->ClearExpired());
  EXPECT_EQ(Lock->Permanent()->RecordCount(), 1u);
  r.TableName.Clear();
  r.Description.Clear();
}

// Release deletes a temporary lock only when it is the user's own and still valid; every other
// stored lock stays as it was, whatever the answer.
TEST_F(Locks, ReleaseDeletesOnlyTheUsersOwnValidTemporaryLock) {
  struct TCase {
    const char* Name;
    std::uint32_t Owner;  // 0: no lock stored
    double Age;           // days since the lock was taken
    bool Released;
    const char* Message;
  };
  const TCase cases[] = {
      {"own valid", 1, 0.1, true, "odemknuto Ok"},
      {"own expired", 1, 0.6, false, "pokus o odemknutí nezamčeného"},
      {"other's valid", 2, 0.1, false, "uzamčeno uživatelem Dvořák"},
      {"other's expired", 2, 0.6, false, "pokus o odemknutí nezamčeného"},
      {"none", 0, 0, false, "pokus o odemknutí nezamčeného"},
  };
  const TDateTime start = EncodeDateTime(2026, 3, 1, 8, 0, 0, 0);
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TGrfIdt idt = TGrfIdt::Make(2, 10, 0, 100 + ++n);
    Asc->Time = start;
    if (c.Owner != 0) {
      As(c.Owner);
      ASSERT_TRUE(Lock->Acquire("DATA", "Stromy", idt, "", false)) << Lock->LastMsg();
    }
    Asc->Time = start + c.Age;
    As(1);
    EXPECT_EQ(Lock->Release("DATA", "Stromy", idt), c.Released);
    EXPECT_EQ(Lock->LastMsg(), c.Message);
    // The stored record: gone only when released.
    TLockRec r{};
    EXPECT_EQ(Lock->TempLocks("DATA")->Read("Stromy", idt, r), c.Owner != 0 && !c.Released);
    r.TableName.Clear();
    r.Description.Clear();
  }
}

TEST_F(Locks, WithoutTheManagersNoTableOpens) {
  SetMapInterface(nullptr);
  TJivError e;
  EXPECT_FALSE(TLockFile::Open("DATA", "Locks", e));
  EXPECT_EQ(e.Number, jivNotImplemented);
  EXPECT_FALSE(TLockFile::Attach("DATA", "Locks", true));
  SetMapInterface(Registry);
  Ref<ILockFile> f = TLockFile::Open("DATA", "Locks", e);
  ASSERT_TRUE(f) << JivErrorText(e);
  EXPECT_EQ(f->RecordSize(), 39u);
  EXPECT_EQ(f->FetchTableInfo().Owner, 77u);
  f->Close();
}

}  // namespace
}  // namespace korvi
