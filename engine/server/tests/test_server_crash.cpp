// Crash safety through the server: a child process commits transactions (most asked fail-safe,
// some not: the engine journals them all) through
// sessions, databases and their transaction contexts, writing through the tables' storage engines,
// two sessions on two tables of the folder side by side, and is killed with SIGKILL at random
// moments (some while it starts and opens the folder for the first time, recovering what the kill
// before left). After each kill a fresh engine opens the folder: every commit the child reported is
// there and nothing of a transaction that did not commit shows, the tables pass the storage's
// structural check, and no table file carries a log sequence number above the folder's.
//
// The commits keep their order whatever runs beside them: a journal is complete and on disk before
// any block of its tables is written, and the tables are on disk before their journal goes. A
// commit whose journal is being written and synced does not hold the block cache, so the two
// sessions' journals are written at the same time and the kills land among them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "cmake/ProgramPaths.h"
#include "engine/server/tests/CrashWork.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/storage/nxseBTreeIndexEngine.h"

#ifndef KORVI_SERVER_CHILD
#error "The crash test needs the server's child process"
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

struct TCycle {
  std::int64_t Reported[servercrash::TableCount] = {};
  bool Signalled = false;
  std::string ChildError;
};

// aAfterFirst: the delay counts from the child's first reported commit; otherwise from its start,
// so that the kill may land while the engine starts, the folder opens and its journals recover.
TCycle RunChild(const std::string& aFolder, int aDelayMs, bool aAfterFirst) {
  TCycle r;
  int fds[2], err[2];
  if (::pipe2(fds, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 3);
    ::dup2(err[1], 2);
    const char* argv[] = {KORVI_SERVER_CHILD, "crash", aFolder.c_str(), "3", nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(err[1]);
  std::int64_t v;
  auto take = [&](std::int64_t aReport) {
    int t = servercrash::ReportTable(aReport);
    if (t >= 0 && t < servercrash::TableCount) r.Reported[t] = std::max(r.Reported[t], servercrash::ReportNumber(aReport));
  };
  if (aAfterFirst) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 5000) > 0 && ::read(fds[0], &v, sizeof(v)) == sizeof(v)) take(v);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(aDelayMs));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (::read(fds[0], &v, sizeof(v)) == sizeof(v)) take(v);
  char buf[512];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof(buf))) > 0) r.ChildError.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::close(err[0]);
  if (!r.Signalled) r.ChildError += " (the child ended by itself, status " + std::to_string(status) + ")";
  return r;
}

// Opens the folder with a fresh engine and checks each table: answers the last item found in each.
void Verify(const std::string& aFolder, std::int64_t (&aKnown)[servercrash::TableCount],
            std::vector<std::string>& aFailures) {
  std::vector<std::int64_t> blobs[servercrash::TableCount];
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxAbstractDatabase* d = nullptr;
    TnxErrorCode r = s->DatabaseOpen(d, "Path", aFolder, nullptr, omReadWrite, smShared, 10000);
    if (r != 0) {
      aFailures.push_back("the folder does not open: " + std::to_string(r) + " " + LastMessage());
      TnxAbstractServerObject::Close(s);
      return;
    }
    auto* db = static_cast<TnxServerDatabase*>(d);
    TnxLSN folderLsn = e.Engine->BufferManager()->CurrentLSN();
    for (int t = 0; t < servercrash::TableCount; ++t) {
      std::string name = servercrash::TableNames[t];
      std::int64_t last = 0;
      std::vector<servercrash::TItem> items = servercrash::ReadAll(servercrash::Table(db, name), nullptr);
      std::vector<std::string> problems;
      servercrash::Describe(items, last, problems);
      for (const std::string& p : problems) aFailures.push_back(name + ": " + p);
      if (last < aKnown[t]) aFailures.push_back(name + ": reported item " + std::to_string(aKnown[t]) + " is missing");
      if (last > aKnown[t] + 1) aFailures.push_back(name + ": item " + std::to_string(last) + " was never committed");
      aKnown[t] = std::max(aKnown[t], last);
      for (auto& it : items)
        if (it.BlobNr != 0) blobs[t].push_back(it.BlobNr);
      TnxLSN tableLsn = nxReadTableFileLSN(aFolder + "/" + name + ".nx1");
      if (tableLsn > folderLsn)
        aFailures.push_back(name + ": the table's LSN " + std::to_string(tableLsn) + " exceeds the folder's " +
                            std::to_string(folderLsn));
    }
    TnxAbstractServerObject::Close(s);
  }
  for (int t = 0; t < servercrash::TableCount; ++t) {
    std::string name = servercrash::TableNames[t];
    TStructureReport rep = CheckTableStructure(aFolder + "/" + name + ".nx1", {}, [&](const TStructureWalk& w) {
      IndexOwners({}, "Indices", "Record")(w);
      SimpleBlobOwners(blobs[t])(w);
    });
    if (!rep.Ok()) aFailures.push_back(name + ": the table's structure: " + rep.Text());
  }
}

TEST(ServerCrash, FailSafeCommitsSurviveKillsAtRandomMoments) {
  TTempFolder folder;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    for (const char* name : servercrash::TableNames) {
      auto d = servercrash::Dictionary();
      ASSERT_EQ(db->TableBuild(false, name, "", d.get(), tsPersistent, false), 0u) << LastMessage();
    }
    TnxAbstractServerObject::Close(s);
  }
  unsigned seed = 20240607;
  if (const char* env = std::getenv("KORVI_CRASH_SEED")) seed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
  std::mt19937 rng(seed);
  const int cycles = 60;
  int kills = 0, duringStart = 0;
  std::int64_t known[servercrash::TableCount] = {};
  std::vector<std::string> failures;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    // Every third kill lands while the child starts: engine, folder, journal recovery, table.
    bool early = cycle % 3 == 0;
    int delay = early ? static_cast<int>(rng() % 40) : static_cast<int>(rng() % 150);
    auto t0 = std::chrono::steady_clock::now();
    TCycle c = RunChild(folder.Path, delay, !early);
    auto t1 = std::chrono::steady_clock::now();
    if (c.Signalled) ++kills;
    else failures.push_back("cycle " + std::to_string(cycle) + ": " + c.ChildError);
    bool none = true;
    for (int t = 0; t < servercrash::TableCount; ++t) {
      if (c.Reported[t] != 0) none = false;
      known[t] = std::max(known[t], c.Reported[t]);
    }
    if (early && none) ++duringStart;
    std::vector<std::string> problems;
    Verify(folder.Path, known, problems);
    auto t2 = std::chrono::steady_clock::now();
    if (std::getenv("KORVI_CRASH_TRACE"))
      std::printf("cycle %d: delay %d, child %lld ms, verify %lld ms, reported %lld\n", cycle, delay,
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count()),
                  static_cast<long long>(c.Reported[0] + c.Reported[1]));
    for (const std::string& p : problems) failures.push_back("cycle " + std::to_string(cycle) + ": " + p);
    if (failures.size() > 20) break;
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_GE(kills, 50);
  EXPECT_GT(duringStart, 0) << "no kill landed in the child's start";
  EXPECT_GT(known[0], 20) << "the children committed too little to tell anything";
  EXPECT_GT(known[1], 20) << "the children committed too little to tell anything";
  EXPECT_TRUE(failures.empty()) << all;
  std::printf("[crash] seed %u: %d kills (%d during start), %lld + %lld items committed, %zu failures\n", seed,
              kills, duringStart, static_cast<long long>(known[0]), static_cast<long long>(known[1]), failures.size());
}

// A child of another mode (cursors: reports plain item numbers; pack and restructure: the number of
// swaps finished), killed aDelayMs after its start (or after its first report).
TCycle RunChildMode(const std::string& aFolder, const char* aMode, int aDelayMs, bool aAfterFirst) {
  TCycle r;
  int fds[2], err[2];
  if (::pipe2(fds, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 3);
    ::dup2(err[1], 2);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    const char* argv[] = {KORVI_SERVER_CHILD, aMode, aFolder.c_str(), "3", nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(err[1]);
  std::int64_t v;
  if (aAfterFirst) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 5000) > 0 && ::read(fds[0], &v, sizeof(v)) == sizeof(v)) r.Reported[0] = v;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(aDelayMs));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Signalled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (::read(fds[0], &v, sizeof(v)) == sizeof(v)) r.Reported[0] = std::max(r.Reported[0], v);
  char buf[512];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof(buf))) > 0) r.ChildError.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::close(err[0]);
  if (!r.Signalled) r.ChildError += " (the child ended by itself, status " + std::to_string(status) + ")";
  return r;
}

// What a fresh engine finds of the cursor test's table.
struct TCursorTableState {
  std::vector<std::int32_t> Ids;
  std::vector<std::string> Tables;  // every table of the folder
  std::int32_t FieldCount = 0;
};

// Opens the folder with a fresh engine and reads the cursor test's table: its Ids in index and
// record order, its fields; no table file's LSN may exceed the folder's, and the table passes the
// storage's structural check with its index trees.
TCursorTableState CursorTable(const std::string& aFolder, std::vector<std::string>& aProblems) {
  TCursorTableState st;
  std::vector<std::uint16_t> keyLengths;
  bool opened = false;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxAbstractDatabase* d = nullptr;
    TnxErrorCode r = s->DatabaseOpen(d, "Path", aFolder, nullptr, omReadWrite, smShared, 10000);
    if (r == 0) {
      TnxAbstractCursor* c = nullptr;
      r = d->CursorOpen(c, cursorcrash::TableName, "", omReadOnly, smShared, 10000, false);
      if (r == 0) {
        opened = true;
        std::string problem;
        st.Ids = cursorcrash::Ids(c, problem);
        if (!problem.empty()) aProblems.push_back(problem);
        st.FieldCount = c->FieldsDescriptor()->FieldCount();
        TnxBaseIndicesEngine* ie = servercrash::Table(static_cast<TnxServerDatabase*>(d), cursorcrash::TableName)->IndicesEngine();
        for (std::int32_t i = 0; ie && i < ie->IndexCount(); ++i) {
          auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(ie->Index(i));
          keyLengths.push_back(tree ? tree->NodeKeyLength() : 0);
        }
        TnxAbstractServerObject::Free(c);
      }
      TStringList l;
      d->TableGetList(l);
      for (int i = 0; i < l.Count(); ++i) st.Tables.push_back(l.Strings(i));
      TnxLSN folderLsn = e.Engine->BufferManager()->CurrentLSN();
      for (const std::string& t : st.Tables) {
        TnxLSN tableLsn = nxReadTableFileLSN(aFolder + "/" + t + ".nx1");
        if (tableLsn > folderLsn)
          aProblems.push_back(t + ": the table's LSN " + std::to_string(tableLsn) + " exceeds the folder's " +
                              std::to_string(folderLsn));
      }
    }
    if (r != 0) aProblems.push_back("the table does not open under its name: " + std::to_string(r) + " " + LastMessage());
    TnxAbstractServerObject::Close(s);
  }
  if (opened) {
    TStructureReport rep = CheckTableStructure(aFolder + "/" + cursorcrash::TableName + ".nx1", {},
                                               IndexOwners(keyLengths, "Indices", "Record"));
    if (!rep.Ok()) aProblems.push_back(std::string("the table's structure: ") + rep.Text());
  }
  return st;
}

TEST(ServerCrash, CursorWritesAndTableSwapsSurviveKills) {
  TTempFolder folder;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    auto d = cursorcrash::Dictionary();
    ASSERT_EQ(db->TableBuild(false, cursorcrash::TableName, "", d.get(), tsPersistent, false), 0u) << LastMessage();
    TnxAbstractServerObject::Close(s);
  }
  std::mt19937 rng(20241214);
  std::int64_t known = 0;
  int kills = 0;
  std::vector<std::string> failures;
  // Fail-safe transactions, single writes and batch inserts outside transactions (the defaults).
  for (int cycle = 0; cycle < 30 && failures.size() < 20; ++cycle) {
    bool early = cycle % 4 == 0;
    TCycle c = RunChildMode(folder.Path, "cursors", static_cast<int>(rng() % (early ? 40 : 120)), !early);
    if (c.Signalled) ++kills;
    else failures.push_back("cycle " + std::to_string(cycle) + ": " + c.ChildError);
    known = std::max(known, c.Reported[0]);
    std::vector<std::string> problems;
    std::int64_t last = cursorcrash::Describe(CursorTable(folder.Path, problems).Ids, problems);
    if (last < known) problems.push_back("reported item " + std::to_string(known) + " is missing");
    if (last > known + 1) problems.push_back("item " + std::to_string(last) + " was never committed");
    known = std::max(known, last);
    for (const std::string& p : problems) failures.push_back("cycle " + std::to_string(cycle) + ": " + p);
  }
  // Packs and restructures (the field "Extra" comes and goes) in a loop, killed at random: the
  // table stays under its name, old or new, with the same records; a kill between the renames
  // leaves the marker, which the next opening settles.
  std::vector<std::string> problems;
  TCursorTableState before = CursorTable(folder.Path, problems);
  for (const std::string& p : problems) failures.push_back("before the swaps: " + p);
  problems.clear();
  // Per mode (pack, restructure): swaps the children finished, kills that left a swap marker.
  int swaps[2] = {}, markers[2] = {}, dictionaryChanges = 0;
  // The kill's window widens for a mode while none of its swaps has finished, so that a slow
  // build (sanitizers, a loaded machine) still sees whole swaps between the kills.
  int window[2] = {400, 400};
  for (int cycle = 0; cycle < 40 && failures.size() < 20; ++cycle) {
    const int m = cycle % 2;
    const char* mode = m == 0 ? "pack" : "restructure";
    std::string where = std::string(mode) + " cycle " + std::to_string(cycle) + ": ";
    if (cycle >= 2 && swaps[m] == 0) window[m] = std::min(window[m] * 2, 12800);
    TCycle c = RunChildMode(folder.Path, mode, 30 + static_cast<int>(rng() % static_cast<unsigned>(window[m])), false);
    if (c.Signalled) ++kills;
    else failures.push_back(where + c.ChildError);
    swaps[m] += static_cast<int>(c.Reported[0]);
    if (std::filesystem::exists(TnxRestructureMarker::FileName(folder.Path))) ++markers[m];
    TCursorTableState now = CursorTable(folder.Path, problems);
    if (now.Ids != before.Ids)
      problems.push_back("the records changed: " + std::to_string(now.Ids.size()) + " of " + std::to_string(before.Ids.size()));
    for (const std::string& t : now.Tables)
      if (t != cursorcrash::TableName) problems.push_back("table " + t + " is left over");
    if (now.FieldCount != 2 && now.FieldCount != 3)
      problems.push_back("the table has " + std::to_string(now.FieldCount) + " fields, neither the old nor the new");
    if (now.FieldCount != before.FieldCount) ++dictionaryChanges;
    before.FieldCount = now.FieldCount;
    for (const std::string& p : problems) failures.push_back(where + p);
    problems.clear();
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_GE(kills, 60);
  EXPECT_GT(known, 20) << "the children committed too little to tell anything";
  EXPECT_GT(swaps[0], 0) << "no pack finished between the kills";
  EXPECT_GT(swaps[1], 0) << "no restructure finished between the kills";
  EXPECT_TRUE(failures.empty()) << all;
  std::printf("[crash] cursors: %d kills, %lld items; packs %d finished, %d kills between renames; restructures %d "
              "finished, %d kills between renames, %d dictionary changes seen\n",
              kills, static_cast<long long>(known), swaps[0], markers[0], swaps[1], markers[1], dictionaryChanges);
}

}  // namespace
