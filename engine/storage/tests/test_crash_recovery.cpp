// Crash safety for real: a child process commits fail-safe transactions against a table file and
// is killed with SIGKILL at random moments. After each kill the folder is recovered, the file is
// opened and checked: every transaction the child reported committed is there, nothing of a
// transaction that did not commit shows, and the file passes the full structural check.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "cmake/ProgramPaths.h"
#include "engine/storage/tests/CrashModel.h"

using namespace korvi;
using namespace korvi::test;

#ifndef KORVI_STORAGE_CRASH_CHILD
#error "The crash test needs the path of its helper"
#endif

namespace {

struct TCycleResult {
  std::uint64_t Reported = 0;
  bool Signalled = false;
  std::string ChildError;
};

// aAfterFirst: the delay counts from the child's first reported commit (so that the kill lands in
// the commit loop); otherwise from its start (so that it may land in recovery or opening).
TCycleResult RunChild(const std::string& aFolder, const std::string& aTable, const std::string& aEngine,
                      int aDelayMs, bool aAfterFirst) {
  TCycleResult r;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 3);
    ::dup2(err[1], 2);
    const char* argv[] = {KORVI_STORAGE_CRASH_CHILD, aFolder.c_str(), aTable.c_str(), "3", aEngine.c_str(), nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(err[1]);
  std::uint64_t v;
  if (aAfterFirst) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 3000) > 0 && ::read(fds[0], &v, sizeof(v)) == sizeof(v)) r.Reported = v;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(aDelayMs));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (::read(fds[0], &v, sizeof(v)) == sizeof(v)) r.Reported = v;
  char buf[512];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof(buf))) > 0) r.ChildError.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::close(err[0]);
  if (!r.Signalled) r.ChildError += " (the child ended by itself, status " + std::to_string(status) + ")";
  return r;
}

// Recovers the folder, opens the table and compares it with the state after some transaction:
// answers that transaction's number, and adds a line to aFailures for everything that is wrong.
std::uint64_t Verify(const std::string& aFolder, const std::string& aTable, const std::string& aEngine,
                     std::uint64_t aReported, std::vector<std::string>& aFailures, int& aApplied,
                     int& aDiscarded) {
  std::uint64_t last = 0;
  try {
    TTestDatabase db(aFolder);
    aApplied += static_cast<int>(nxLastJournalRecovery().Applied.size());
    aDiscarded += static_cast<int>(nxLastJournalRecovery().Discarded.size());
    TTestTable t(db, aTable);
    TTableOptions o;
    if (aEngine != "-") o.EncryptionEngine = aEngine;
    if (t.Open(o) != 0) {
      aFailures.push_back("the table does not open");
      return aReported;
    }
    bool found = false;
    std::string text = t.ReadText(nullptr, "LAST", &found);
    last = found ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    if (last < aReported)
      aFailures.push_back("transaction " + std::to_string(aReported) + " was reported committed but the table holds " +
                          std::to_string(last));
    if (last > aReported + 1)
      aFailures.push_back("the table holds transaction " + std::to_string(last) + " after only " +
                          std::to_string(aReported) + " were reported");
    std::map<std::string, std::string> expected = crash::ExpectedStreams(last);
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    std::map<std::string, std::string> actual;
    for (int i = 0; i < names.Count(); ++i) actual[names[i]] = t.ReadText(nullptr, names[i]);
    if (actual != expected) {
      std::string diff;
      for (auto& [k, v] : actual)
        if (!expected.count(k) || expected[k] != v) diff += " " + k;
      for (auto& [k, v] : expected)
        if (!actual.count(k)) diff += " missing:" + k;
      aFailures.push_back("the streams after transaction " + std::to_string(last) + " differ:" + diff);
    }
    std::uint32_t ai = t.AutoInc->ReadAutoIncValue(nullptr);
    if (last > 0 && ai != last)
      aFailures.push_back("the auto-increment value is " + std::to_string(ai) + " after transaction " +
                          std::to_string(last));
  } catch (const std::exception& e) {
    aFailures.push_back(std::string("recovery or reading failed: ") + e.what());
    return aReported;
  }
  TnxUnicodeStrings none;
  TStructureReport rep = CheckTableStructure(aFolder + "/" + aTable, none);
  if (!rep.Ok()) aFailures.push_back("structural check after transaction " + std::to_string(last) + ": " + rep.Text());
  return last;
}

void RunCrashSeries(const std::string& aEngine, int aKills, std::uint32_t aSeed) {
  TTempFolder dir;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "crash.nx1");
    TTableOptions o;
    if (aEngine != "-") o.EncryptionEngine = aEngine;
    t.Create(o);
  }
  std::mt19937 rng(aSeed);
  std::uniform_int_distribution<int> delay(0, 40);
  std::uniform_int_distribution<int> early(0, 60);
  std::vector<std::string> failures;
  std::uint64_t committed = 0;
  int kills = 0, applied = 0, discarded = 0, inFlight = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < aKills; ++i) {
    // One kill in five may land before the first commit: in recovery or while the file opens.
    bool afterFirst = i % 5 != 0;
    TCycleResult c = RunChild(dir.Path, "crash.nx1", aEngine, afterFirst ? delay(rng) : early(rng), afterFirst);
    if (!c.Signalled) {
      failures.push_back("cycle " + std::to_string(i) + ": " + c.ChildError);
      break;
    }
    ++kills;
    std::uint64_t reported = std::max(c.Reported, committed);
    std::uint64_t last = Verify(dir.Path, "crash.nx1", aEngine, reported, failures, applied, discarded);
    if (last == reported + 1) ++inFlight;
    committed = last;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[crash %s] kills %d, failures %zu, transactions committed %llu, journals applied %d, "
              "journals discarded %d, commits found complete after the kill %d, %.1f s\n",
              aEngine == "-" ? "plain" : aEngine.c_str(), kills, failures.size(),
              static_cast<unsigned long long>(committed), applied, discarded, inFlight, secs);
  ::testing::Test::RecordProperty("kills_" + (aEngine == "-" ? std::string("plain") : aEngine), kills);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(kills, aKills);
  EXPECT_GT(committed, 0u);
}

}  // namespace

TEST(CrashRecovery, KilledPlainTableKeepsEveryCommittedTransaction) { RunCrashSeries("-", 40, 12345); }

TEST(CrashRecovery, KilledEncryptedTableKeepsEveryCommittedTransaction) { RunCrashSeries("Qeld", 30, 777); }
