#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/R_CriticalSection.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

class SoftCriticalSectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    file = fs::temp_directory_path() / ("korvi-lock-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    SetLogFileName(file.string());
  }
  void TearDown() override {
    SetLogFileName("");
    fs::remove(file);
  }
  // The log's lines as UTF-8.
  std::vector<std::string> LogLines() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = Cp1250ToUtf8(ss.str());
    std::vector<std::string> lines;
    std::istringstream lineStream(text);
    for (std::string line; std::getline(lineStream, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  fs::path file;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST_F(SoftCriticalSectionTest, ReentrantAndClearedOnlyByTheLastRelease) {
  TSoftCriticalSection lock("Data", 10000);
  lock.Acquire("Prvni");
  lock.Acquire("Druha");
  EXPECT_EQ(lock.LockCount(), 2);
  EXPECT_EQ(lock.LockThread(), CurrentThreadId());
  EXPECT_EQ(lock.LockMethod(), "Prvni");  // the first acquisition's method stays
  EXPECT_GT(lock.LockTime(), 0);
  lock.Release();
  EXPECT_EQ(lock.LockCount(), 1);
  EXPECT_EQ(lock.LockMethod(), "Prvni");
  lock.Release();
  EXPECT_EQ(lock.LockCount(), 0);
  EXPECT_EQ(lock.LockThread(), 0u);
  EXPECT_EQ(lock.LockMethod(), "");
  EXPECT_EQ(lock.LockTime(), 0);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SoftCriticalSectionTest, MutualExclusion) {
  TSoftCriticalSection lock("Pocitadlo", 10000);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        lock.Acquire("Pricti");
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        lock.Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 800);
}

TEST_F(SoftCriticalSectionTest, LongWaitIsReportedEverySecond) {
  TSoftCriticalSection lock("TApplicationData.Lock", 100000);
  const std::regex wait("WRN: Proces (\\d+) v metodě Cekatel čeká (\\d+) ms na zámek TApplicationData\\.Lock "
                        "od procesu (\\d+) z metody Drzitel");
  auto reports = [&] {
    std::vector<std::string> lines = LogLines();
    std::vector<std::array<unsigned long, 3>> values;
    for (const std::string& line : lines) {
      std::smatch m;
      if (std::regex_search(line, m, wait))
        values.push_back({std::stoul(m[1]), std::stoul(m[2]), std::stoul(m[3])});
    }
    return values;
  };
  std::atomic<bool> held{false};
  std::uint32_t holder = 0;
  std::uint32_t waiter = 0;
  // The holder lets go only once the waiter has reported twice (or after a generous limit), so
  // that a loaded machine changes how late the reports come, never whether they come.
  std::thread owner([&] {
    lock.Acquire("Drzitel");
    holder = CurrentThreadId();
    held = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reports().size() < 2 && std::chrono::steady_clock::now() < limit) Sleep(50);
    lock.Release();
  });
  while (!held) Sleep(1);
  waiter = CurrentThreadId();
  const auto start = std::chrono::steady_clock::now();
  lock.Acquire("Cekatel");
  const long total = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  lock.Release();
  owner.join();

  const auto found = reports();
  ASSERT_GE(found.size(), 2u);
  long previousSecond = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(found[k][0], waiter);
    EXPECT_EQ(found[k][2], holder);
    const long waited = static_cast<long>(found[k][1]);
    // after k+1 whole seconds at least (the report cuts its milliseconds: a wait of 1000.4 ms
    // reads 1000), at most one report in each second, never past the wait
    EXPECT_GE(waited, 1000 * static_cast<long>(k + 1)) << k;
    EXPECT_GT(waited / 1000, previousSecond) << k;
    EXPECT_LE(waited, total + 1) << k;
    previousSecond = waited / 1000;
  }
}

TEST_F(SoftCriticalSectionTest, HolderBeyondMaxIntervalIsReportedOnRelease) {
  TSoftCriticalSection lock("Kratky", 100);
  const auto start = std::chrono::steady_clock::now();
  lock.Acquire("Pomala");
  Sleep(150);
  lock.Release();
  const long held = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // A short hold is not reported; the test can only promise "short" for a hold it saw end within
  // the limit (a loaded machine may stop the thread while it holds the lock).
  const auto fastStart = std::chrono::steady_clock::now();
  lock.Acquire("Rychla");
  lock.Release();
  const auto fastHeld = std::chrono::steady_clock::now() - fastStart;
  const std::vector<std::string> lines = LogLines();
  if (fastHeld < std::chrono::milliseconds(100)) {
    ASSERT_EQ(lines.size(), 1u);
  } else {
    ASSERT_GE(lines.size(), 1u);
    ASSERT_LE(lines.size(), 2u);
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[0], m,
                                std::regex("WRN: Proces (\\d+) v metodě Pomala zamknul zámek Kratky na (\\d+) msec$")));
  EXPECT_EQ(std::stoul(m[1]), CurrentThreadId());
  // the reported time is the hold itself: at least the sleep, never more than the test saw
  EXPECT_GE(std::stol(m[2]), 150);
  EXPECT_LE(std::stol(m[2]), held + 1);
}

TEST_F(SoftCriticalSectionTest, ReleaseOfAFreeLockIsReportedAndIgnored) {
  TSoftCriticalSection lock("Volny", 1000);
  lock.Release();
  EXPECT_EQ(lock.LockCount(), 0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERR: Proces " + std::to_string(CurrentThreadId()) +
                          " odemknul nezamčený zámek Volny"),
            std::string::npos)
      << lines[0];
  // still usable, also from another thread
  lock.Acquire("Pak");
  lock.Release();
  std::thread other([&] {
    lock.Acquire("Jinde");
    lock.Release();
  });
  other.join();
  EXPECT_EQ(lock.LockCount(), 0);
}

TEST_F(SoftCriticalSectionTest, ReleaseByAThreadThatDoesNotHoldItIsRefused) {
  TSoftCriticalSection lock("Cizi", 100000);
  lock.Acquire("Vlastnik");
  std::uint32_t intruder = 0;
  std::thread other([&] {
    intruder = CurrentThreadId();
    lock.Release();
  });
  other.join();
  EXPECT_EQ(lock.LockCount(), 1);
  EXPECT_EQ(lock.LockThread(), CurrentThreadId());
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERR: Proces " + std::to_string(intruder) + " odemknul cizí zámek Cizi od procesu " +
                          std::to_string(CurrentThreadId()) + " z metody Vlastnik"),
            std::string::npos)
      << lines[0];
  // the holder still holds it: another thread has to wait until it is released
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    lock.Acquire("Cekatel");
    got = true;
    lock.Release();
  });
  Sleep(100);
  EXPECT_FALSE(got.load());
  lock.Release();
  waiter.join();
  EXPECT_TRUE(got.load());
}
