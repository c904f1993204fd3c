#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/R_Timers.h"

using namespace korvi;

namespace {

// One Qt application object for the whole test program, made by whichever test needs it first.
void EnsureQtApplicationTimers() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "base_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives to the end of the process
}

// Runs this thread's event loop for about `ms` milliseconds: long enough for a call that must not
// come to show up, never a promise that a call which should come has come by then.
void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs this thread's event loop until `done` holds; the minute only bounds a hang, so a loaded
// machine that lets the timer fire late still sees its calls.
bool RunEventLoopUntil(const std::function<bool()>& done) {
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  look.setInterval(5);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  look.start();
  loop.exec();
  return done();
}

class TimerExTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApplicationTimers(); }
};

}  // namespace

TEST_F(TimerExTest, DefaultsAndATimerWithoutHandlerDoesNotRun) {
  TTimerEx timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_EQ(timer.TimerID(), 0);

  TTimerEx quiet(10, nullptr);
  EXPECT_EQ(quiet.TimerID(), 0);
  int calls = 0;
  void* sender = nullptr;
  quiet.SetOnTimer([&](void* s) {
    ++calls;
    sender = s;
  });
  EXPECT_NE(quiet.TimerID(), 0);
  EXPECT_TRUE(RunEventLoopUntil([&] { return calls >= 3; })) << calls;
  EXPECT_EQ(sender, &quiet);
}

TEST_F(TimerExTest, CallsComeOnlyFromTheEventLoop) {
  int calls = 0;
  TTimerEx timer(5, [&](void*) { ++calls; });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(calls, 0);  // no loop ran
  EXPECT_TRUE(RunEventLoopUntil([&] { return calls > 0; }));
}

TEST_F(TimerExTest, IntervalZeroAndDisablingStopIt) {
  int calls = 0;
  TTimerEx timer(10, [&](void*) { ++calls; });
  timer.SetInterval(0);
  EXPECT_EQ(timer.TimerID(), 0);
  RunEventLoop(80);
  EXPECT_EQ(calls, 0);
  timer.SetInterval(10);
  EXPECT_NE(timer.TimerID(), 0);
  EXPECT_TRUE(RunEventLoopUntil([&] { return calls > 0; }));

  timer.SetEnabled(false);
  const int before = calls;
  RunEventLoop(80);
  EXPECT_EQ(calls, before);
  timer.SetEnabled(true);
  EXPECT_TRUE(RunEventLoopUntil([&] { return calls > before; }));
}

TEST_F(TimerExTest, AFailingHandlerIsCalledAgain) {
  int calls = 0;
  TTimerEx timer(10, [&](void*) {
    ++calls;
    throw std::runtime_error("selhání obsluhy");
  });
  EXPECT_TRUE(RunEventLoopUntil([&] { return calls >= 3; })) << calls;
}

TEST_F(TimerExTest, DestroyingOrStoppingInsideTheHandler) {
  int calls = 0;
  auto timer = std::make_unique<TTimerEx>(10, nullptr);
  timer->SetOnTimer([&](void*) {
    ++calls;
    timer.reset();  // the timer destroys itself from its own handler
  });
  ASSERT_TRUE(RunEventLoopUntil([&] { return calls > 0; }));
  RunEventLoop(100);  // room for a call that must not come
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer, nullptr);

  int stops = 0;
  TTimerEx once(10, nullptr);
  once.SetOnTimer([&](void* sender) {
    ++stops;
    static_cast<TTimerEx*>(sender)->SetEnabled(false);
  });
  ASSERT_TRUE(RunEventLoopUntil([&] { return stops > 0; }));
  RunEventLoop(100);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(once.TimerID(), 0);
}

TEST_F(TimerExTest, DestroyedTimerGetsNoFurtherCalls) {
  int calls = 0;
  auto timer = std::make_unique<TTimerEx>(5, [&](void*) { ++calls; });
  ASSERT_TRUE(RunEventLoopUntil([&] { return calls > 0; }));
  timer.reset();
  const int before = calls;
  RunEventLoop(60);
  EXPECT_EQ(calls, before);
}

TEST_F(TimerExTest, RunsOnTheThreadThatStartedIt) {
  std::atomic<int> calls{0};
  std::thread::id handlerThread;
  std::thread::id workerThread;
  std::thread worker([&] {
    workerThread = std::this_thread::get_id();
    TTimerEx timer(10, [&](void*) {
      handlerThread = std::this_thread::get_id();
      ++calls;
    });
    RunEventLoopUntil([&] { return calls.load() > 0; });
  });
  worker.join();
  EXPECT_GT(calls.load(), 0);
  EXPECT_EQ(handlerThread, workerThread);
}

TEST_F(TimerExTest, DestroyFromAnotherThreadWaitsForTheRunningHandler) {
  std::atomic<bool> inHandler{false}, handlerDone{false}, stop{false};
  std::atomic<int> callsAfterDestroy{0};
  std::atomic<bool> destroyed{false};
  TTimerEx* shared = nullptr;
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    auto* timer = new TTimerEx(5, [&](void*) {
      if (destroyed) ++callsAfterDestroy;
      if (handlerDone) return;
      inHandler = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      handlerDone = true;
    });
    shared = timer;
    ready = true;
    while (!stop) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    }
  });
  while (!ready || !inHandler) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete shared;  // from the main thread, while the handler runs on the worker
  destroyed = true;
  EXPECT_TRUE(handlerDone.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  worker.join();
  EXPECT_EQ(callsAfterDestroy.load(), 0);
}
