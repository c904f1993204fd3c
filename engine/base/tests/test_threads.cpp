#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/base/nxllDatabaseError.h"
#include "engine/base/nxllKeepAlive.h"
#include "engine/base/nxllPluginBase.h"
#include "engine/base/nxllThread.h"

using namespace korvi;
using namespace std::chrono;

namespace {

class TFailingStart : public TnxInitThread {
public:
  std::atomic<bool>* Ran;
  explicit TFailingStart(std::atomic<bool>* ran) : Ran(ran) {}
  ~TFailingStart() override { TerminateAndWait(); }

protected:
  void DoBeforeExecute() override { RaiseErrorMsg("no socket"); }
  void InnerExecute() override { *Ran = true; }
  void DoAfterExecute() override { *Ran = true; }
};

class TWorker : public TnxWaitThread {
public:
  std::atomic<int> Work{0};
  ~TWorker() override {
    AllowExit();
    TerminateAndWait();
  }

protected:
  void InnerExecute() override { Work = 42; }
};

class TThrowing : public TnxInitThread {
public:
  ~TThrowing() override { TerminateAndWait(); }

protected:
  void InnerExecute() override { throw EnxBaseException(9217); }
};

class TEcho : public TnxMessageThread {
public:
  std::atomic<int> Idles{0};
  ~TEcho() override { WaitForQuit(); }

protected:
  void WndProc(TnxMessage& m) override {
    if (m.Msg == 1000)
      m.Result = m.WParam + m.LParam;
    else if (m.Msg == 1001)
      throw EnxBaseException("bad message");
    else
      DefaultHandler(m);
  }
};

// A counted object that tells when it goes.
class TAliveProbe : public virtual IInterface {
public:
  explicit TAliveProbe(std::atomic<bool>* gone) : Gone(gone) {}
  ~TAliveProbe() override { *Gone = true; }
  std::atomic<bool>* Gone;
};

class TOwner : public InxSessionNotifier {
public:
  std::atomic<int> Told{0};
  void SessionDisconnected() override { ++Told; }
};

class TSession : public TnxStateComponent, public InxSessionRequests {
public:
  using TnxStateComponent::TnxStateComponent;
};

class TRemoting : public TnxBasePluginEngine {
public:
  using TnxBasePluginEngine::TnxBasePluginEngine;
  bool RequiresSession() const override { return true; }
};

}  // namespace

TEST(Threads, StartUpFailureIsRaisedInTheCreator) {
  std::atomic<bool> ran{false};
  try {
    nxNewThread<TFailingStart>(&ran);
    FAIL();
  } catch (const EnxInitThread& e) {
    EXPECT_EQ(e.ErrorString(), "no socket");
  }
  EXPECT_FALSE(ran);
}

TEST(Threads, WaitThreadWaitsForPermission) {
  auto t = nxNewThread<TWorker>();
  // The minute only bounds a hang: a loaded machine may start the thread late.
  for (auto limit = steady_clock::now() + 60s; !t->Waiting() && steady_clock::now() < limit;) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(t->Waiting());
  EXPECT_EQ(t->Work, 42);
  EXPECT_FALSE(t->Finished());
  t->AllowExit();
  t->WaitFor();
  EXPECT_TRUE(t->Finished());
}

TEST(Threads, ExceptionsOfTheWorkAreLogged) {
  std::vector<std::string> logged;
  std::mutex lock;
  nxSetThreadExceptionLogger([&](const std::string& name, const std::string& msg) {
    std::lock_guard<std::mutex> g(lock);
    logged.push_back(name + ": " + msg);
  });
  {
    auto t = nxNewThread<TThrowing>();
    t->WaitFor();
  }
  nxSetThreadExceptionLogger(nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Read failure."), std::string::npos);
}

TEST(Threads, MessageThreadPostsSendsAndQuits) {
  std::vector<std::string> logged;
  nxSetThreadExceptionLogger([&](const std::string&, const std::string& msg) { logged.push_back(msg); });
  auto t = nxNewThread<TEcho>();
  EXPECT_EQ(TnxMessageThread::PerformSend(t.get(), 1000, 2, 3), 5);
  TnxMessageThread::PerformPost(t.get(), 1001, 0, 0);  // fails inside; the loop goes on
  EXPECT_EQ(TnxMessageThread::PerformSend(t.get(), 1000, 4, 5), 9);
  EXPECT_EQ(TnxMessageThread::PerformSend(nullptr, 1000, 1, 1), 0);
  TnxMessageThread::PerformPost(nullptr, 1000, 1, 1);
  t->WaitForQuit();
  EXPECT_TRUE(t->Finished());
  nxSetThreadExceptionLogger(nullptr);
  EXPECT_EQ(logged.size(), 1u);
}

TEST(Threads, TimerThreadTicksAndStopsAtOnce) {
  std::atomic<int> ticks{0};
  // The thread's life as the test saw it bounds how many ticks of 20 ms fit in; the ticks are
  // waited for, so a loaded machine makes them late, not missing.
  const auto born = steady_clock::now();
  {
    auto t = nxNewThread<TnxSimpleTimerThread>(20, nxtpNormal, [&](TnxSimpleTimerThread&) { ++ticks; });
    for (auto limit = born + 60s; ticks.load() < 2 && steady_clock::now() < limit;) std::this_thread::sleep_for(5ms);
  }
  const auto life = duration_cast<milliseconds>(steady_clock::now() - born).count();
  EXPECT_GE(ticks.load(), 2);
  EXPECT_LE(ticks.load(), life / 20 + 1) << "ticks closer than their interval in " << life << " ms";
  // Stopping does not wait for the next tick: far less than the interval of 100 s.
  const auto slowBorn = steady_clock::now();
  {
    auto slow = nxNewThread<TnxSimpleTimerThread>(100000, nxtpNormal, nullptr);
  }
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - slowBorn).count(), 30000);
  TnxThreadPriority p;
  EXPECT_TRUE(nxIdentToThreadPriority("below_normal", p));
  EXPECT_EQ(p, -1);
  EXPECT_EQ(nxThreadPriorityToIdent(-15), "IDLE");
  EXPECT_EQ(nxThreadPriorityToIdent(5), "5");
}

TEST(Queue, OrderTimeOutAndTermination) {
  TnxThreadSafeQueue q;
  auto start = steady_clock::now();
  EXPECT_EQ(q.Dequeue(50), nullptr);
  EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 45);
  TnxThreadSafeQueueItem *a = new TnxThreadSafeQueueItem, *b = new TnxThreadSafeQueueItem,
                         *c = new TnxThreadSafeQueueItem;
  q.Enqueue(a);
  q.Enqueue(b);
  q.Enqueue(c);
  EXPECT_EQ(q.Dequeue(0).get(), a);
  EXPECT_EQ(q.Dequeue(0).get(), b);
  EXPECT_EQ(q.Dequeue(0).get(), c);
  std::thread waker([&] {
    std::this_thread::sleep_for(30ms);
    q.Terminate();
  });
  start = steady_clock::now();
  EXPECT_EQ(q.Dequeue(nxInfinite), nullptr);
  // Only the termination ends a wait without limit: the bound catches a hang, not a slow wake.
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 30000);
  waker.join();
  // Many producers and consumers: every item comes out exactly once.
  TnxThreadSafeQueue q2;
  std::atomic<int> got{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < 3; ++p)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) q2.Enqueue(new TnxThreadSafeQueueItem);
    });
  for (int cns = 0; cns < 3; ++cns)
    threads.emplace_back([&] {
      while (got < 1500)
        if (q2.Dequeue(20)) ++got;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(got.load(), 1500);
}

TEST(KeepAlive, HoldsUntilDeadlineOrTermination) {
  std::atomic<bool> gone{false};
  nxRegisterKeepAlive(Ref<IInterface>(new TAliveProbe(&gone)));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(gone);  // only the service holds it now
  nxFinalizeKeepAlive();
  EXPECT_TRUE(gone);   // released at once on termination
  // A deadline already near (99 ms left) does not wait. A wait would end at the deadline, 99 ms
  // after the item was made and so after `start`: well above the bound, which leaves a loaded
  // machine most of that time for a call that does nothing.
  TnxKeepAliveQueue q(30000);
  auto start = steady_clock::now();
  TnxKeepAliveItem near(q, nullptr, nxTickCount64() - 29901);
  near.WaitFor();
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 90);
  TnxKeepAliveItem late(q, nullptr, nxTickCount64() - 29800);
  start = steady_clock::now();
  late.WaitFor();
  EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 150);
}

TEST(Isolator, DetachAndSingleNotification) {
  Ref<TnxSessionNotifications> list(new TnxSessionNotifications);
  TOwner owner, other;
  auto iso = TnxSessionNotifierIsolator::Create(&owner, Ref<InxSessionNotifications>(list.get()));
  auto iso2 = TnxSessionNotifierIsolator::Create(&other, Ref<InxSessionNotifications>(list.get()));
  EXPECT_EQ(list->Count(), 2);
  iso->Detach();
  EXPECT_EQ(list->Count(), 1);
  list->Disconnected();
  EXPECT_EQ(owner.Told, 0);
  EXPECT_EQ(other.Told, 1);
  iso2->SessionDisconnected();  // once told, never again
  EXPECT_EQ(other.Told, 1);
}

TEST(PluginEngine, NeedsASessionThatOffersRequests) {
  TRemoting r;
  try {
    r.SetActive(true);
    FAIL();
  } catch (const EnxPluginEngineException& e) {
    EXPECT_EQ(e.ErrorString(), "No Session assigend");
  }
  TnxStateComponent plain;
  r.SetSession(&plain);
  EXPECT_THROW(r.SetActive(true), EnxPluginEngineException);
  auto s = std::make_unique<TSession>();
  r.SetSession(s.get());
  EXPECT_TRUE(r.scDependsOn(s.get()));
  r.SetActive(true);
  EXPECT_EQ(r.State(), nxsStarted);
  EXPECT_THROW(r.SetSession(nullptr), EnxPluginEngineException);  // must be inactive
  s.reset();  // the session goes: the engine deactivates and forgets it
  EXPECT_EQ(r.State(), nxsInactive);
  EXPECT_EQ(r.Session(), nullptr);
  EXPECT_EQ(r.DisplayCategory(), "Plugins");
}

TEST(DatabaseError, MessagesAndInfos) {
  EnxBaseException::SetLastConvertedException(10002, std::string(nxOrgMarker) + " Field A to B");
  EnxDatabaseError picked(10002);
  EXPECT_STREQ(picked.what(), "Invalid field transformation. Field A to B [$2712/10002]");
  EnxDatabaseError plain(10002);
  EXPECT_STREQ(plain.what(), "Invalid field transformation. [$2712/10002]");
  EnxDatabaseError tagged(9729, std::string("text") + nxTagStart + "OSError=5" + nxTagEnd);
  EXPECT_EQ(tagged.ErrorString(), "text");
  EXPECT_EQ(tagged.OSError(), 5u);
  EXPECT_EQ(tagged.CustomInfos().Values("OSError"), "5");
  EnxDatabaseError marker(9729, nxOrgMarker);
  EXPECT_EQ(marker.ProcessedErrorString(), "Key violation.");
  EnxDatabaseError oldMarker(10050, nxOrgMarkerOld);
  EXPECT_EQ(oldMarker.ProcessedErrorString(), "Filter handle is invalid.");
  EnxDatabaseError noCode("plain words");
  EXPECT_STREQ(noCode.what(), "plain words [no error code]");
  EnxDatabaseError field(TnxComponentRef::Field("Orders", "Orders.Total"), 10002, std::string("bad"));
  EXPECT_STREQ(field.what(), "Talvoka: Orders (FieldName: Orders.Total): bad [$2712/10002]");
  EXPECT_THROW(EnxDatabaseError(9729, nxExceptionDataTag(nxciExceptionData, "QUJD")), EnxBaseException);
}
