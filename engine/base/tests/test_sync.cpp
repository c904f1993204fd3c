#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "engine/base/nxllSync.h"

using namespace korvi;
using namespace std::chrono;

TEST(Portal, NestedReadsAndWritesLeaveItIdle) {
  TnxInternalReadWritePortal p;
  p.BeginRead();
  p.BeginRead();
  EXPECT_EQ(p.PortalValue(), 65534);
  p.EndRead();
  p.EndRead();
  EXPECT_EQ(p.PortalValue(), 65535);
  EXPECT_TRUE(p.BeginWrite());
  EXPECT_TRUE(p.BeginWrite());  // nested
  p.BeginRead();                // the writer may read
  p.EndRead();
  p.EndWrite();
  p.EndWrite();
  EXPECT_EQ(p.PortalValue(), 65535);
  // A reader may become the writer and read on afterwards.
  p.BeginRead();
  EXPECT_TRUE(p.BeginWrite());
  p.EndWrite();
  EXPECT_EQ(p.PortalValue(), 65534);
  p.EndRead();
  EXPECT_EQ(p.PortalValue(), 65535);
}

TEST(Portal, WriterExcludesReadersAndWriters) {
  TnxInternalReadWritePortal p;
  std::atomic<int> inside{0};
  std::atomic<bool> broken{false};
  long counter = 0;
  auto worker = [&](int id) {
    for (int i = 0; i < 2000; ++i) {
      if ((i + id) % 5 == 0) {
        p.BeginWrite();
        if (inside.fetch_add(1) != 0) broken = true;
        ++counter;
        inside.fetch_sub(1);
        p.EndWrite();
      } else {
        p.BeginRead();
        if (inside.load() != 0) broken = true;
        p.EndRead();
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back(worker, t);
  for (auto& t : threads) t.join();
  EXPECT_FALSE(broken);
  EXPECT_EQ(counter, 6 * 400);
  EXPECT_EQ(p.PortalValue(), 65535);
}

TEST(Portal, RaceOnCreateAndReadInstallsOne) {
  std::atomic<TnxInternalReadWritePortal*> var{nullptr};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      TnxInternalReadWritePortal::CreateAndRead(var);
      var.load()->EndRead();
    });
  go = true;
  for (auto& t : threads) t.join();
  ASSERT_NE(var.load(), nullptr);
  EXPECT_EQ(var.load()->PortalValue(), 65535);
  delete var.load();
}

TEST(Padlock, ReentrantAndTry) {
  TnxPadlock lock(true);
  lock.Lock();
  EXPECT_TRUE(lock.TryLock());  // the owner may take it again
  lock.Unlock();
  std::atomic<bool> got{true};
  std::thread([&] { got = lock.TryLock(); }).join();
  EXPECT_FALSE(got);
  lock.Unlock();
  std::atomic<TnxPadlock*> lazy{nullptr};
  TnxPadlock::CreateAndLock(lazy, false);
  lazy.load()->Unlock();
  delete lazy.load();
}

TEST(Padlock, ExcludesOtherThreadsAndWakesThemEachTime) {
  // Threads take the padlock twice over (the second taking by the holder), some by TryLock,
  // and change a count that is not atomic; holders now and then keep it while others queue in
  // the kernel. Every change is kept and no thread is left waiting.
  for (bool fast : {false, true}) {
    TnxPadlock lock(fast);
    long count = 0;
    std::atomic<int> tries{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20000; ++i) {
          if (t % 3 == 2 && lock.TryLock()) {
            ++tries;
          } else {
            lock.Lock();
          }
          lock.Lock();
          const long seen = count;
          if (i % 2000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          count = seen + 1;
          lock.Unlock();
          lock.Unlock();
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 6 * 20000) << "fast " << fast;
    EXPECT_TRUE(lock.TryLock()) << "left free";
    lock.Unlock();
  }
}

TEST(Events, TimeOutAndSignal) {
  TnxEvent e;
  auto start = steady_clock::now();
  try {
    e.WaitFor(50);
    FAIL();
  } catch (const EnxSyncException& ex) {
    EXPECT_EQ(ex.ErrorCode(), 15461u);
  }
  EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - start).count(), 45);
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    e.SignalEvent();
  });
  e.WaitFor(0);  // without limit
  t.join();
  EXPECT_EQ(e.WaitForQuietly(10), TnxWaitResult::nxwrTimeout);  // auto-reset
}

TEST(Events, PoolKeepsRetainCount) {
  TnxEventPool pool(5, 3);
  EXPECT_EQ(pool.Count(), 5);
  std::vector<TnxOSEvent*> taken;
  for (int i = 0; i < 7; ++i) taken.push_back(pool.Get());  // two made new
  EXPECT_EQ(pool.Count(), 0);
  for (auto* e : taken) pool.Put(e);
  EXPECT_EQ(pool.Count(), 7);
  pool.Flush();
  EXPECT_EQ(pool.Count(), 3);
}

TEST(Events, ManualEventCacheIsBounded) {
  std::vector<Ref<InxManualEvent>> events;
  for (int i = 0; i < nxManualEventCacheDepth + 1 + nxManualEventCacheCount(); ++i) events.push_back(nxAcquireManualEvent());
  for (auto& e : events) EXPECT_FALSE(e->EventHandle()->IsSet());
  events.clear();
  EXPECT_EQ(nxManualEventCacheCount(), nxManualEventCacheDepth);
  auto e = nxAcquireManualEvent();
  e->SignalEvent();
  e->WaitFor();
  EXPECT_TRUE(e->EventHandle()->IsSet());  // manual reset: stays set
  e = nullptr;
  auto again = nxAcquireManualEvent();
  EXPECT_FALSE(again->EventHandle()->IsSet());  // reset when taken from the cache
}

TEST(ThreadSafeStack, LifoAndConcurrentUse) {
  TnxThreadSafeStack s;
  EXPECT_EQ(s.Pop(), nullptr);
  EXPECT_EQ(s.Count(), 0);
  int a, b;
  s.Push(&a);
  s.Push(&b);
  EXPECT_EQ(s.Pop(), &b);
  EXPECT_EQ(s.Pop(), &a);
  // Many threads push and pop; every pointer comes out exactly once.
  constexpr int perThread = 5000;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::uintptr_t>> popped(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 1; i <= perThread; ++i) {
        s.Push(reinterpret_cast<void*>(static_cast<std::uintptr_t>(t * perThread + i)));
        if (i % 2 == 0)
          if (void* p = s.Pop()) popped[t].push_back(reinterpret_cast<std::uintptr_t>(p));
      }
    });
  for (auto& t : threads) t.join();
  std::multiset<std::uintptr_t> all;
  for (auto& v : popped) all.insert(v.begin(), v.end());
  while (void* p = s.Pop()) all.insert(reinterpret_cast<std::uintptr_t>(p));
  EXPECT_EQ(all.size(), 4u * perThread);
  EXPECT_EQ(std::set<std::uintptr_t>(all.begin(), all.end()).size(), 4u * perThread);
  EXPECT_EQ(s.Count(), 0);
}

TEST(Sync, ClockAndThreadCallback) {
  std::uint64_t t1 = nxTickCount64();
  std::this_thread::sleep_for(5ms);
  EXPECT_GE(nxTickCount64(), t1 + 4);
  EXPECT_NE(nxGetCurrentThreadId(), 0u);
  EXPECT_EQ(nxCallThreadCallback(), 0);
  int calls = 0;
  nxSetThreadTransportContext([](void* p) -> std::int32_t { return ++*static_cast<int*>(p); }, &calls);
  EXPECT_EQ(nxCallThreadCallback(), 1);
  std::int32_t other = -1;
  std::thread([&] { other = nxCallThreadCallback(); }).join();
  EXPECT_EQ(other, 0);  // per thread
  nxClearThreadTransportContext();
  EXPECT_EQ(nxCallThreadCallback(), 0);
}
