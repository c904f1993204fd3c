#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/storage/nxsrFileHandling.h"
#include "engine/storage/nxsrTypes.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {
// Each test runs on a thread of its own: the deadline state belongs to the thread.
template <class F>
void OnFreshThread(F f) {
  std::thread t(f);
  t.join();
}

TnxErrorCode CodeOfTypesFiles(const std::function<void()>& f, std::string* aMessage = nullptr) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.what();
    return e.ErrorCode();
  }
  return 0;
}
}  // namespace

TEST(ThreadDeadline, WithoutDeadlineTheCheckRunsOutAtOnce) {
  OnFreshThread([] {
    std::string msg;
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }, &msg), DBIERR_NX_TIMEOUT);
    EXPECT_NE(msg.find("The operation could not be completed in the allotted time."), std::string::npos) << msg;
    EXPECT_EQ(nxThreadTimeoutRemaining(), 0u);
  });
}

TEST(ThreadDeadline, ZeroMeansNoTimeLimit) {
  OnFreshThread([] {
    nxSetThreadTimeout(0, false);
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }), 0u);
    EXPECT_EQ(nxThreadTimeoutRemaining(), 0u);
    EXPECT_EQ(nxThreadDeadline(), 0xFFFFFFFFu);
  });
}

TEST(ThreadDeadline, LessThanTenMillisecondsLeftCountsAsRunOut) {
  OnFreshThread([] {
    nxSetThreadTimeout(5, false);
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }), DBIERR_NX_TIMEOUT);
    nxSetThreadTimeout(60000, false);
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }), 0u);
    std::uint32_t r = nxThreadTimeoutRemaining();
    EXPECT_GT(r, 59000u);
    EXPECT_LE(r, 60000u);
  });
}

TEST(ThreadDeadline, CancelledThreadStopsWhateverItsDeadline) {
  OnFreshThread([] {
    nxSetThreadTimeout(600000, false);
    std::atomic<bool>* flag = nxThreadCancelFlag();
    // Another thread sets the flag.
    std::thread([flag] { *flag = true; }).join();
    std::string msg;
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }, &msg), DBIERR_NX_TIMEOUT);
    EXPECT_NE(msg.find("Processing cancelled"), std::string::npos) << msg;
    EXPECT_EQ(nxThreadTimeoutRemaining(), 1u);
    *flag = false;
    EXPECT_EQ(CodeOfTypesFiles([] { nxCheckThreadTimeout(); }), 0u);
  });
}

TEST(ThreadDeadline, NestingKeepsTheOuterDeadlineUnlessForced) {
  OnFreshThread([] {
    nxSetThreadTimeout(600000, false);
    std::uint64_t outer = nxThreadTimeoutInfo().Deadline;
    nxTimeoutNestingEnter();
    nxSetThreadTimeout(10, false);
    EXPECT_EQ(nxThreadTimeoutInfo().Deadline, outer);
    nxSetThreadTimeout(10, true);
    EXPECT_LT(nxThreadTimeoutInfo().Deadline, outer);
    nxTimeoutNestingLeave();
    nxSetThreadTimeout(0, false);
    EXPECT_EQ(nxThreadTimeoutInfo().Deadline, nxNoTimeLimit);
    // The hooks lead to the same routines while the engine runs.
    nxTimeoutNestingEnterHook();
    EXPECT_EQ(nxThreadTimeoutInfo().DeadlineNesting, 1);
    nxTimeoutNestingLeaveHook();
    EXPECT_EQ(nxThreadCancelFlagHook(), nxThreadCancelFlag());
    nxResetServerHooks();
    EXPECT_EQ(nxThreadCancelFlagHook(), nullptr);
    nxInstallServerHooks();
  });
}

TEST(ThreadDeadline, ExecutionScopeSchedulesAndClearsThePriorityChange) {
  OnFreshThread([] {
    nxEnterExecutionScope(50);
    TnxThreadTimeoutInfo i = nxThreadTimeoutInfo();
    EXPECT_TRUE(i.PriorityChangePending);
    EXPECT_EQ(i.SavedPriority, nxNoSavedPriority);
    nxEnterExecutionScope(0);  // inner scopes change nothing
    EXPECT_TRUE(nxThreadTimeoutInfo().PriorityChangePending);
    nxLeaveExecutionScope();
    nxSetThreadTimeout(600000, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    nxCheckThreadTimeout();  // the change is due: it is made and the old priority kept
    i = nxThreadTimeoutInfo();
    EXPECT_FALSE(i.PriorityChangePending);
    EXPECT_NE(i.SavedPriority, nxNoSavedPriority);
    nxLeaveExecutionScope();
    i = nxThreadTimeoutInfo();
    EXPECT_EQ(i.ScopeNesting, 0);
    EXPECT_EQ(i.SavedPriority, nxNoSavedPriority);
    EXPECT_FALSE(i.PriorityChangePending);
    // 0 and 4294967295 schedule nothing.
    nxEnterExecutionScope(0xFFFFFFFFu);
    EXPECT_FALSE(nxThreadTimeoutInfo().PriorityChangePending);
    nxLeaveExecutionScope();
  });
}

TEST(LockFailureReason, ClearResetsTheLinesAndTheSessionFlag) {
  TnxLockFailureReason r;
  r.Add("x");
  r.SetSameSession(true);
  r.Clear();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_FALSE(r.SameSession());
}

TEST(FileHandling, JoinersAndTheirEdges) {
  struct Case {
    const char* Folder;
    const char* Name;
    const char* Joined;
  } cases[] = {{"/data", "t.nx1", "/data/t.nx1"}, {"/data/", "t.nx1", "/data/t.nx1"}, {"", "t.nx1", "t.nx1"}};
  for (const Case& c : cases) EXPECT_EQ(nxJoinPath(c.Folder, c.Name), c.Joined) << c.Folder;
  EXPECT_EQ(nxJoinExtension("/data/1", "n$2"), "/data/1.n$2");
}

TEST(FileHandling, DeleteAndRenameRaiseTheirCodesWithTheNames) {
  TTempFolder dir;
  std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  std::string msg;
  EXPECT_EQ(CodeOfTypesFiles([&] { nxDeleteFile(a); }, &msg), DBIERR_NX_DELETEFAILED);
  EXPECT_NE(msg.find("DeleteFile (\"" + a + "\")"), std::string::npos) << msg;
  std::ofstream(a) << "x";
  EXPECT_EQ(CodeOfTypesFiles([&] { nxRenameFile(a, b); }), 0u);
  EXPECT_FALSE(std::filesystem::exists(a));
  std::ofstream(a) << "y";
  EXPECT_EQ(CodeOfTypesFiles([&] { nxRenameFile(a, b); }, &msg), DBIERR_NX_RENAMEFAILED);
  EXPECT_NE(msg.find("RenameFile (from \"" + a + "\" to \"" + b + "\")"), std::string::npos) << msg;
  EXPECT_EQ(CodeOfTypesFiles([&] { nxDeleteFile(b); }), 0u);
  try {
    nxDeleteFile(b);
    FAIL();
  } catch (const EnxFileManagementException& e) {
    EXPECT_EQ(e.OSError(), static_cast<std::uint32_t>(ENOENT));
  }
}
