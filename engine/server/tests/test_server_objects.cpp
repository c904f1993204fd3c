// The server objects' base: identities, closing, options along the parents, extenders that refuse,
// name paths, the session lock with its cancel and kill from other threads, and the name checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/server/nxsrObjectDisconnect.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ServerObjects : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session(10000, "jana", "pc-12");
    Db = E.Database(Session, Folder.Path);
    auto d = SampleDictionary(false);
    ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
    Cur = c;
  }
  void TearDown() override { TnxAbstractServerObject::Close(Session); }
  TTempFolder Folder;
  TEngine E;
  TCursorScope Cursors;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxAbstractCursor* Cur = nullptr;
};

TEST_F(ServerObjects, OptionsAlongTheParents) {
  std::string v;
  EXPECT_EQ(Cur->OptionGet("Colour", v), DBIERR_OBJNOTFOUND);
  ASSERT_EQ(Session->OptionSet("Colour", "green"), 0u);
  ASSERT_EQ(Cur->OptionGetEffective("colour", v), 0u) << "cursor, database, context, session";
  EXPECT_EQ(v, "green");
  ASSERT_EQ(Db->TransContext()->OptionSet("Colour", "red"), 0u);
  ASSERT_EQ(Cur->OptionGetEffective("Colour", v), 0u);
  EXPECT_EQ(v, "red") << "the nearer parent wins";
  // The effective list shows the object's own options and its option parent's own only.
  ASSERT_EQ(Cur->OptionSet("Size", "12"), 0u);
  ASSERT_EQ(Db->OptionSet("Shape", "round"), 0u);
  TStringList l;
  ASSERT_EQ(Cur->OptionListEffective(l), 0u);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Values("Size"), "12");
  EXPECT_EQ(l.Values("Shape"), "round");
  // An empty value removes the line; clearing the last frees the list.
  ASSERT_EQ(Cur->OptionSet("Size", ""), 0u);
  EXPECT_EQ(Cur->OptionGet("Size", v), DBIERR_OBJNOTFOUND);
  EXPECT_EQ(Cur->OptionClear("Size"), DBIERR_OBJNOTFOUND);
  ASSERT_EQ(Cur->OptionSet("A", "1"), 0u);
  ASSERT_EQ(Cur->OptionClear("a"), 0u);
  ASSERT_EQ(Cur->OptionList(l), 0u);
  EXPECT_EQ(l.Count(), 0);
}

TEST_F(ServerObjects, IdentitiesAreHandlesCheckedByClassAndSession) {
  TnxAbstractSession* s = nullptr;
  ASSERT_EQ(TnxAbstractSession::LookupByID(Session->HandleID(), s), 0u);
  EXPECT_EQ(s, Session);
  TnxAbstractDatabase* d = nullptr;
  ASSERT_EQ(TnxAbstractServerObject::LookupByID(Session->HandleID(), Db->HandleID(), d), 0u);
  EXPECT_EQ(d, Db);
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(TnxAbstractServerObject::LookupByID(Session->HandleID(), Db->HandleID(), c), DBIERR_INVALIDHNDL)
      << "a database is no cursor";
  EXPECT_EQ(c, nullptr);
  TnxServerSession* other = E.Session();
  EXPECT_EQ(TnxAbstractServerObject::LookupByID(other->HandleID(), Db->HandleID(), d), DBIERR_INVALIDHNDL)
      << "the database belongs to another session";
  TnxBaseID cursorId = Cur->HandleID();
  TnxAbstractServerObject::Close(Cur);
  EXPECT_EQ(TnxAbstractServerObject::LookupByID(Session->HandleID(), cursorId, c), DBIERR_INVALIDHNDL)
      << "a freed object is gone";
  EXPECT_EQ(TnxAbstractServerObject::LookupByID(Session->HandleID(), 0x7FFFFFF0u, c), DBIERR_INVALIDHNDL);
  TnxAbstractServerObject::Close(other);
}

// The handle kinds answer by class as the cast does, the first object of a class and the next ones
// alike, the target at a distance from the whole object or at none, and none for a class without it.
namespace {
struct TKindFirst {
  virtual ~TKindFirst() = default;
  int First = 1;
};
struct TKindSecond {
  virtual ~TKindSecond() = default;
  int Second = 2;
};
struct TKindPad {
  virtual ~TKindPad() = default;
  double Pad[3] = {};
};
struct TKindBoth : TKindFirst, TKindSecond {};
// The same targets at other distances from the whole object.
struct TKindMore : TKindPad, TKindBoth {};
}  // namespace

TEST(ServerObjectAs, AnswersAsTheCastForEveryClassAndObject) {
  TKindFirst onlyFirst[2];
  TKindBoth both[2];
  TKindMore more[2];
  std::vector<TKindFirst*> objects;
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < 2; ++k) {
      objects.push_back(&onlyFirst[k]);
      objects.push_back(&both[k]);
      objects.push_back(static_cast<TKindBoth*>(&more[k]));
    }
  for (TKindFirst* o : objects) {
    TKindSecond* expected = dynamic_cast<TKindSecond*>(o);
    EXPECT_EQ(nxServerObjectAs<TKindSecond>(o), expected) << typeid(*o).name();
    EXPECT_EQ(nxServerObjectAs<TKindBoth>(o), dynamic_cast<TKindBoth*>(o)) << typeid(*o).name();
  }
  EXPECT_NE(static_cast<void*>(nxServerObjectAs<TKindSecond>(static_cast<TKindFirst*>(&more[1]))),
            static_cast<void*>(&more[1]))
      << "the target lies inside the object, not at its start";
  EXPECT_EQ(nxServerObjectAs<TKindSecond>(static_cast<TKindFirst*>(nullptr)), nullptr);
}

TEST_F(ServerObjects, HandlesOfEveryKindAnswerAsTheCastAgainAndAgain) {
  TnxServerSession* other = E.Session();
  TnxAbstractServerObject* handles[] = {Session, Db, Db->TransContext(), Cur, other};
  for (int round = 0; round < 3; ++round)
    for (TnxAbstractServerObject* h : handles) {
      const TnxSessionID owner = h == Session || h == other ? 0 : Session->HandleID();
      TnxAbstractCursor* c = nullptr;
      TnxAbstractDatabase* d = nullptr;
      TnxAbstractSession* s = nullptr;
      TnxAbstractTransContext* t = nullptr;
      const bool isCursor = dynamic_cast<TnxAbstractCursor*>(h) != nullptr;
      const bool isDb = dynamic_cast<TnxAbstractDatabase*>(h) != nullptr;
      const bool isSession = dynamic_cast<TnxAbstractSession*>(h) != nullptr;
      const bool isContext = dynamic_cast<TnxAbstractTransContext*>(h) != nullptr;
      EXPECT_EQ(TnxAbstractServerObject::LookupByID(owner, h->HandleID(), c), isCursor ? 0u : DBIERR_INVALIDHNDL);
      EXPECT_EQ(c, dynamic_cast<TnxAbstractCursor*>(h));
      EXPECT_EQ(TnxAbstractServerObject::LookupByID(owner, h->HandleID(), d), isDb ? 0u : DBIERR_INVALIDHNDL);
      EXPECT_EQ(d, dynamic_cast<TnxAbstractDatabase*>(h));
      EXPECT_EQ(TnxAbstractServerObject::LookupByID(owner, h->HandleID(), s), isSession ? 0u : DBIERR_INVALIDHNDL);
      EXPECT_EQ(s, dynamic_cast<TnxAbstractSession*>(h));
      EXPECT_EQ(TnxAbstractServerObject::LookupByID(owner, h->HandleID(), t), isContext ? 0u : DBIERR_INVALIDHNDL);
      EXPECT_EQ(t, dynamic_cast<TnxAbstractTransContext*>(h));
    }
  TnxAbstractServerObject::Close(other);
}

TEST_F(ServerObjects, CloseOfNilAndOfAnObjectBeingDestroyed) {
  EXPECT_EQ(TnxAbstractServerObject::Close(nullptr), 0u);
  // An extender that closes its object while the object is being destroyed. Its answer goes to
  // the test's own variable: the extender itself is freed with the object.
  struct TClosing : TnxBaseEngineExtender {
    TClosing(TnxExtendableServerObject* aObject, TnxErrorCode* aSink)
        : TnxBaseEngineExtender(nullptr, aObject), Sink(aSink) {}
    TnxErrorCode Notify(TnxEngineAction, bool, const TVarRecs&) override { return 0; }
    void PrepareDestroy() override { *Sink = ExtendableObject()->Close(); }
    TnxErrorCode* Sink;
  };
  TnxErrorCode seen = 0;
  new TClosing(Cur, &seen);
  EXPECT_EQ(Cur->Close(), 0u);
  EXPECT_EQ(seen, DBIERR_REENTERED);
  EXPECT_EQ(E.Engine->CursorCount(), 0);
}

TEST_F(ServerObjects, ExtendersHearTheirActionsAndMayRefuse) {
  auto* all = new TRecordingExtender(nullptr, Db);
  auto* some = new TRecordingExtender(nullptr, Db, {eaTableGetList});
  some->Refuse[eaTableGetList] = 4242;
  TStringList l;
  EXPECT_EQ(Db->TableGetList(l), 4242u) << "a refusal before the work is the result";
  EXPECT_EQ(all->Count(eaTableGetList, true), 1);
  EXPECT_EQ(all->Count(eaTableGetList, false), 0) << "refused work has no after";
  bool exists = false;
  EXPECT_EQ(Db->TableExists("Trees", "", exists, false), 0u);
  EXPECT_EQ(all->Count(eaTableExists, true), 1);
  EXPECT_EQ(all->Count(eaTableExists, false), 1);
  for (auto& c : some->Calls) EXPECT_EQ(c.first, eaTableGetList) << "an extender hears only its own actions";
  // A child refused at its creation is not made.
  all->Refuse[eaChildCreate] = 777;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(Db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 1000, false), 777u);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(E.Engine->CursorCount(), 1);
}

TEST_F(ServerObjects, MonitorsAttachToNewObjectsWhileStarted) {
  TRecordingMonitor m;
  m.Filter = [](TnxExtendableServerObject* o) { return dynamic_cast<TnxServerDatabase*>(o) != nullptr; };
  m.Refuse[eaCreate] = 5555;
  m.SetServerEngine(E.Engine.get());
  TnxAbstractDatabase* d = nullptr;
  // Not started: told nothing.
  ASSERT_EQ(Session->DatabaseOpen(d, "Path", Folder.Path, nullptr, omReadWrite, smShared, 1000), 0u);
  EXPECT_TRUE(m.Made.empty());
  TnxAbstractServerObject::Close(d);
  m.SetActive(true);
  EXPECT_EQ(Session->DatabaseOpen(d, "Path", Folder.Path, nullptr, omReadWrite, smShared, 1000), 5555u)
      << "a monitor's extender refuses the creation";
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(m.Made.size(), 1u);
  EXPECT_EQ(E.Engine->DatabaseCount(), 1);
  EXPECT_EQ(m.ExtenderCount(), 0) << "the refused object took its extender with it";
  m.SetActive(false);
  m.SetServerEngine(nullptr);
}

TEST_F(ServerObjects, NamePaths) {
  Ref<IInterface> i;
  ASSERT_EQ(Cur->CreateInstanceFor("<Database>.<TransContext>", nxSelfClassID, nullptr, TGUID{}, i), nxS_OK);
  auto* inst = dynamic_cast<TnxServerObjectInstance*>(i.get());
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->Object, Db->TransContext());
  ASSERT_EQ(Db->CreateInstanceFor("<Session>", nxSelfClassID, nullptr, TGUID{}, i), nxS_OK);
  EXPECT_EQ(dynamic_cast<TnxServerObjectInstance*>(i.get())->Object, Session);
  ASSERT_EQ(Cur->CreateInstanceFor("<self>.<Cursor>", nxSelfClassID, nullptr, TGUID{}, i), nxS_OK);
  EXPECT_EQ(dynamic_cast<TnxServerObjectInstance*>(i.get())->Object, Cur);
  EXPECT_EQ(Cur->CreateInstanceFor("<Extenders>", nxSelfClassID, nullptr, TGUID{}, i), nxE_NOINTERFACE);
  EXPECT_EQ(Cur->CreateInstanceFor("NoSuchComponent", nxSelfClassID, nullptr, TGUID{}, i), nxE_NOINTERFACE);
  EXPECT_EQ(Cur->CreateInstanceFor("<Registry>", nxSelfClassID, nullptr, TGUID{}, i), nxE_NOTIMPL);
}

// What the process's object-disconnect routine was called with, in order.
std::vector<IInterface*> gDisconnected;
TnxHResult NoteDisconnect(IInterface* aObject) {
  gDisconnected.push_back(aObject);
  return nxS_OK;
}

TEST_F(ServerObjects, ADestroyedObjectDisconnectsAndDetachesEveryInstanceItHandedOut) {
  const TGUID other{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(nxDisconnectObject(nullptr), nxE_NOTIMPL) << "no routine installed in this program";
  const std::size_t before = nxServerObjectInstanceCount();
  Ref<IInterface> a, again, b, cursorOwn;
  ASSERT_EQ(Db->CreateInstanceFor("<Self>", nxSelfClassID, nullptr, TGUID{}, a), nxS_OK);
  ASSERT_EQ(Cur->CreateInstanceFor("<Database>", nxSelfClassID, nullptr, TGUID{}, again), nxS_OK);
  ASSERT_EQ(Db->CreateInstanceFor("<Self>", nxSelfClassID, nullptr, other, b), nxS_OK);
  ASSERT_EQ(Cur->CreateInstanceFor("<Self>", nxSelfClassID, nullptr, TGUID{}, cursorOwn), nxS_OK);
  // One identity per object and interface: a remote object made of it is found again by it.
  EXPECT_EQ(a.get(), again.get());
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(nxServerObjectInstanceCount(), before + 3);

  gDisconnected.clear();
  nxSetObjectDisconnectHook(&NoteDisconnect);
  // Closing the database takes its cursor with it: all three instances are told, each once.
  TnxAbstractServerObject::Close(Db);
  Db = nullptr;
  nxSetObjectDisconnectHook(nullptr);
  std::vector<IInterface*> told = gDisconnected;
  std::sort(told.begin(), told.end());
  std::vector<IInterface*> expected{a.get(), b.get(), cursorOwn.get()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(told, expected);
  // The instances the caller still holds name nothing any more.
  for (const Ref<IInterface>& i : {a, b, cursorOwn})
    EXPECT_EQ(dynamic_cast<TnxServerObjectInstance*>(i.get())->Object, nullptr);
  EXPECT_EQ(nxServerObjectInstanceCount(), before);

  // Without a routine an object still detaches its instances when it goes.
  Ref<IInterface> s;
  TnxServerSession* second = E.Session(10000, "petr", "pc-13");
  ASSERT_EQ(second->CreateInstanceFor("<Self>", nxSelfClassID, nullptr, TGUID{}, s), nxS_OK);
  gDisconnected.clear();
  TnxAbstractServerObject::Close(second);
  EXPECT_TRUE(gDisconnected.empty());
  EXPECT_EQ(dynamic_cast<TnxServerObjectInstance*>(s.get())->Object, nullptr);
}

TEST_F(ServerObjects, UserInfoLines) {
  TStringList l;
  Session->GetUserInfo(l);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_NE(l.Strings(1).find("Username: jana [not authenticated]"), std::string::npos);
  EXPECT_NE(l.Strings(2).find("Connected from: pc-12"), std::string::npos);
  TnxServerSession* anon = E.Session();
  TStringList a;
  anon->GetUserInfo(a);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Strings(1).rfind("anonymous User", 0), 0u);
  TnxAbstractServerObject::Close(anon);
}

TEST_F(ServerObjects, ClientTextTravelsWithTheSessionsCalls) {
  struct TSpy : TnxBaseEngineExtender {
    using TnxBaseEngineExtender::TnxBaseEngineExtender;
    TnxErrorCode Notify(TnxEngineAction, bool, const TVarRecs&) override {
      if (const TnxExceptionHookInfo* h = nxCurrentExceptionHookInfo()) Seen = h->ehiClient + "/" + h->ehiUserName;
      return 0;
    }
    std::string Seen;
  };
  auto* spy = new TSpy(nullptr, Db, {eaTableGetList});
  ASSERT_EQ(Session->OptionSet("_CurrentClientInfo", "Korvi 1.0"), 0u);
  TStringList l;
  ASSERT_EQ(Db->TableGetList(l), 0u);
  EXPECT_EQ(spy->Seen, "Korvi 1.0/jana");
  EXPECT_EQ(nxCurrentExceptionHookInfo(), nullptr) << "outside a call the thread works for nobody";
}

// ---- The session lock -----------------------------------------------------------------------------

TEST_F(ServerObjects, ASecondThreadIsRefusedAtOnceTheSameOneNests) {
  TnxSimpleLock* lock = Session->Lock();
  lock->Lock();
  lock->Lock();  // the same thread nests
  std::atomic<TnxErrorCode> other{0};
  auto start = std::chrono::steady_clock::now();
  std::thread t([&] {
    TStringList l;
    other = Db->TableGetList(l);
  });
  t.join();
  EXPECT_EQ(other.load(), DBIERR_REENTERED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "refused, not made to wait";
  TnxErrorCode r = 0;
  lock->Unlock(r);
  lock->Unlock(r);
  TStringList l;
  EXPECT_EQ(Db->TableGetList(l), 0u);
}

TEST_F(ServerObjects, CancelReachesTheCallInsideAndOnlyOneCall) {
  // Idle: the next call fails, the one after it succeeds.
  Session->Failed(false);
  TStringList l;
  EXPECT_EQ(Db->TableGetList(l), DBIERR_NX_TIMEOUT);
  EXPECT_EQ(LastMessage(), "Processing cancelled");
  EXPECT_EQ(Db->TableGetList(l), 0u);
  // From another thread while a call is inside: the call's thread sees its cancel flag, and the
  // call ends with 15461.
  std::atomic<bool> inside{false}, cancelled{false};
  TnxErrorCode result = 0;
  std::thread worker([&] {
    nxSetThreadTimeout(0, true);
    TnxSimpleLock* lock = Session->Lock();
    lock->Lock();
    inside = true;
    while (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
      nxCheckThreadTimeout();
    } catch (const EnxBaseException& e) {
      result = e.ErrorCode();
    }
    TnxErrorCode r = 0;
    lock->Unlock(r);
    if (result == 0) result = r;
  });
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Session->Failed(false);
  cancelled = true;
  worker.join();
  EXPECT_EQ(result, DBIERR_NX_TIMEOUT);
  EXPECT_EQ(Db->TableGetList(l), 0u) << "the cancel was spent on the call inside";
}

TEST_F(ServerObjects, KillRunsTheCleanupWhenNoCallIsInside) {
  std::atomic<bool> inside{false}, release{false};
  std::thread worker([&] {
    TnxSimpleLock* lock = Session->Lock();
    lock->Lock();
    inside = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TnxErrorCode r = 0;
    lock->Unlock(r);
  });
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Session->Kick();
  EXPECT_EQ(E.Engine->DatabaseCount(), 1) << "a call is inside: the cleanup waits for it";
  release = true;
  worker.join();
  EXPECT_EQ(E.Engine->DatabaseCount(), 0);
  EXPECT_EQ(E.Engine->CursorCount(), 0);
  EXPECT_TRUE(Session->CleanedUp());
  TnxAbstractTransContext* tc = nullptr;
  EXPECT_EQ(Session->TransContextCreate(tc, 1000), DBIERR_INVALIDHNDL);
  EXPECT_EQ(LastMessage(), "This session has been marked as permanently failed");
}

// A kill that lands while a thread is entering the session: the thread has taken the session
// and is inside the first-entry step when the kill's flag appears. The cancel-flag hook, which
// that step calls with the lock's spin word held, stops the entering thread there until the kill
// has set its flag (the kill itself then waits for the spin word).
struct TFailedEntryGate {
  static inline TnxSimpleLock* Lock = nullptr;
  static inline std::atomic<bool> Armed{false};
  static inline std::atomic<bool> Reached{false};
  static std::atomic<bool>* Hook() {
    if (Armed.exchange(false)) {
      Reached = true;
      while (!Lock->IsFailedPermanent()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nxThreadCancelFlag();
  }
};

TEST(SessionLock, AThreadThatFindsTheSessionKilledAsItEntersLeavesBeforeRaising) {
  std::atomic<int> cleanups{0};
  Ref<TnxSimpleLock> lock;
  lock = Ref<TnxSimpleLock>(new TnxSimpleLock(
      [&] {
        ++cleanups;
        lock->SetFailedCleanupDone();
      },
      nullptr));
  TFailedEntryGate::Lock = lock.get();
  TFailedEntryGate::Armed = true;
  TFailedEntryGate::Reached = false;
  TnxThreadCancelFlagHook saved = nxThreadCancelFlagHook;
  nxThreadCancelFlagHook = &TFailedEntryGate::Hook;
  TnxErrorCode raised = 0;
  bool cancelFlagAfter = true;
  const TnxExceptionHookInfo* hookInfoAfter = &lock->slExceptionHookInfo;
  std::thread entrant([&] {
    try {
      lock->Lock();
    } catch (const EnxBaseException& e) {
      raised = e.ErrorCode();
    }
    cancelFlagAfter = nxThreadCancelFlag()->load();
    hookInfoAfter = nxCurrentExceptionHookInfo();
  });
  while (!TFailedEntryGate::Reached.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  lock->Failed(true, true);  // waits for the cleanup
  entrant.join();
  nxThreadCancelFlagHook = saved;
  EXPECT_EQ(raised, DBIERR_INVALIDHNDL);
  EXPECT_EQ(lock->LockingThread(), 0u) << "the session was left";
  EXPECT_EQ(lock->LockCount(), 0);
  EXPECT_FALSE(cancelFlagAfter) << "the thread's own cancel flag is given back";
  EXPECT_EQ(hookInfoAfter, nullptr) << "the session's hook information is no longer the thread's";
  EXPECT_EQ(cleanups.load(), 1) << "the kill's cleanup ran once, though it met a thread inside";
  EXPECT_THROW(lock->Lock(), EnxBaseException);
}

// Threads racing for one session while another thread cancels now and then and a task enters
// for a while: never two threads inside at once, every refused thread refused at once (8455) or,
// behind the task, out of time (10249), every cancel spent on exactly one call (15461 at the exit
// of a call inside or at the entry of the next), and the lock free and at depth 0 afterwards.
// The lock's exits give the id and the spin word back by plain stores: a release before the
// call's last write, or an id left behind, shows here as a second thread inside or a lock that
// stays taken.
TEST(SessionLock, RacingThreadsCancelsAndATaskNeverShareTheSession) {
  Ref<TnxSimpleLock> lock(new TnxSimpleLock([] {}, nullptr));
  std::atomic<int> inside{0}, overlaps{0}, entered{0}, refused{0}, cancelSeen{0}, unexpected{0};
  std::atomic<bool> stop{false};
  auto caller = [&](int aSeed) {
    nxSetThreadTimeout(200, true);
    std::uint32_t x = static_cast<std::uint32_t>(aSeed) * 2654435761u + 1;
    for (int i = 0; i < 4000 && !stop.load(); ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      try {
        lock->Lock();
      } catch (const EnxBaseException& e) {
        if (e.ErrorCode() == DBIERR_REENTERED || e.ErrorCode() == DBIERR_LOCKTIMEOUT) ++refused;
        else if (e.ErrorCode() == DBIERR_NX_TIMEOUT) ++cancelSeen;
        else ++unexpected;
        continue;
      }
      if (inside.fetch_add(1) != 0) ++overlaps;
      ++entered;
      // Nested entries of the same thread now and then, as a call that calls another.
      // A cancel may be spent on the inner entry too.
      bool nest = (x & 3) == 0;
      if (nest) try {
          lock->Lock();
        } catch (const EnxBaseException& e) {
          nest = false;
          if (e.ErrorCode() == DBIERR_NX_TIMEOUT) ++cancelSeen;
          else ++unexpected;
        }
      if ((x & 0x70) == 0) std::this_thread::yield();
      if (nest) {
        TnxErrorCode r = 0;
        lock->Unlock(r);
        if (r != 0) ++unexpected;  // an inner exit never spends a cancel
      }
      inside.fetch_sub(1);
      TnxErrorCode r = 0;
      lock->Unlock(r);
      if (r == DBIERR_NX_TIMEOUT) ++cancelSeen;
      else if (r != 0) ++unexpected;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(caller, t + 1);
  int cancels = 0;
  std::thread canceller([&] {
    for (int i = 0; i < 200 && !stop.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      lock->Failed(false, false);
      ++cancels;
    }
  });
  std::atomic<bool> giveUp{false};
  std::thread task([&] {
    nxSetThreadTimeout(0, true);
    for (int i = 0; i < 20 && !stop.load(); ++i) {
      try {
        lock->LockForTask(giveUp, nullptr);
      } catch (const EnxBaseException& e) {
        if (e.ErrorCode() == DBIERR_NX_TIMEOUT) ++cancelSeen;
        else ++unexpected;
        continue;
      }
      if (inside.fetch_add(1) != 0) ++overlaps;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      inside.fetch_sub(1);
      TnxErrorCode r = 0;
      lock->Unlock(r);
      if (r == DBIERR_NX_TIMEOUT) ++cancelSeen;
      else if (r != 0) ++unexpected;
    }
  });
  canceller.join();
  for (std::thread& t : threads) t.join();
  task.join();
  EXPECT_EQ(overlaps.load(), 0) << "two threads were inside the session at once";
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(entered.load(), 0);
  EXPECT_EQ(lock->LockingThread(), 0u) << "the session was left";
  EXPECT_EQ(lock->LockCount(), 0);
  // A cancel that found the session idle and was not taken by any call yet is spent by the next.
  int pending = 0;
  try {
    lock->Lock();
    TnxErrorCode r = 0;
    lock->Unlock(r);
    if (r == DBIERR_NX_TIMEOUT) pending = 1;
  } catch (const EnxBaseException& e) {
    if (e.ErrorCode() == DBIERR_NX_TIMEOUT) pending = 1;
  }
  // Cancels that land while an earlier one is still unspent merge with it, so at most as many
  // calls fail as cancels were made, and at least one did.
  EXPECT_GE(cancelSeen.load() + pending, 1);
  EXPECT_LE(cancelSeen.load() + pending, cancels);
  lock->Lock();
  TnxErrorCode r = 0;
  lock->Unlock(r);
  EXPECT_EQ(r, 0u) << "no cancel is left over";
}

TEST(ServerSessionClose, ClosingASharedContextLeavesItsDatabasesWorking) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxAbstractTransContext* shared = nullptr;
  ASSERT_EQ(s->TransContextCreate(shared, 1000), 0u);
  TnxServerDatabase* a = e.Database(s, folder.Path, shared, omReadWrite, smShared, 3333);
  EXPECT_EQ(a->TransContext(), shared);
  ASSERT_EQ(shared->Close(), 0u);
  ASSERT_NE(a->TransContext(), nullptr);
  EXPECT_EQ(a->TransContext()->Timeout(), 3333u) << "a context of its own with the database's time-out";
  EXPECT_EQ(a->TransactionStart(false, false), 0u);
  EXPECT_EQ(a->TransactionCommit(), 0u);
  EXPECT_EQ(e.Engine->TransContextCount(), 1);
  ASSERT_EQ(s->Close(), 0u);
  EXPECT_EQ(e.Engine->SessionCount(), 0);
  EXPECT_EQ(e.Engine->DatabaseCount(), 0);
  EXPECT_EQ(e.Engine->TransContextCount(), 0);
}

// ---- Name checks ------------------------------------------------------------------------------------

TEST(ServerNames, TableAndAliasNames) {
  struct TCase {
    std::string Name;
    bool EmptyIsMissing, AllowReserved;
    TnxErrorCode Code;
  };
  for (const TCase& c : std::vector<TCase>{{"Trees", false, false, 0},
                                           {"<Trees>", false, false, 0},
                                           {"<>", false, false, DBIERR_INVALIDTABLENAME},
                                           {"a:b", false, false, DBIERR_INVALIDTABLENAME},
                                           {"", true, false, DBIERR_NOSUCHTABLE},
                                           {"", false, false, DBIERR_INVALIDTABLENAME},
                                           {"$x", false, false, DBIERR_INVALIDTABLENAME},
                                           {"$x", false, true, 0},
                                           {"x ", false, false, DBIERR_INVALIDTABLENAME},
                                           {std::string(129, 'a'), false, false, DBIERR_INVALIDTABLENAME}})
    EXPECT_EQ(nxCheckTableName(c.Name, c.EmptyIsMissing, c.AllowReserved), c.Code) << c.Name;
  EXPECT_EQ(nxCheckTableName("a:b", false, false), DBIERR_INVALIDTABLENAME);
  EXPECT_NE(LastMessage().find("Child name separators"), std::string::npos);
  EXPECT_EQ(nxCheckChildNames("..:Orders:."), 0u);
  EXPECT_EQ(nxCheckTablePath("Trees:..:Orders", false, false), 0u);
  EXPECT_EQ(nxCheckTablePath("Trees:bad*", false, false), DBIERR_INVALIDTABLENAME);
  EXPECT_EQ(nxCheckAliasName("", true), DBIERR_UNKNOWNDB);
  EXPECT_EQ(nxCheckAliasName("", false), DBIERR_INVALIDALIASNAME);
  EXPECT_EQ(nxCheckAliasName("Zelen", false), 0u);
  EXPECT_TRUE(nxIsHashPrefixedName("#t"));
  EXPECT_FALSE(nxIsHashPrefixedName("##t"));
  EXPECT_TRUE(nxIsDoubleHashPrefixedName("##t"));
  EXPECT_TRUE(nxIsBracketOrTripleHashName("###t"));
  EXPECT_TRUE(nxIsBracketOrTripleHashName("<t>"));
  EXPECT_FALSE(nxIsBracketOrTripleHashName("####"));
}

}  // namespace
