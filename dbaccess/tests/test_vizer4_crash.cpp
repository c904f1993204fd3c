// The access layer's writes under power cuts and kills (AccessCrashWork.h gives the commits): a
// record alone, a record with its BLOB, batches with and without BLOBs, a change of a record and
// its BLOB, the caller's own transaction and a delete, each reported durable when its call
// returns.
// - Power loss, simulated with the storage's disk model (engine/storage/tests/PowerLossKit.h): a
//   cut after any entry of the log, with a random part of what was not synced lost and one write
//   torn, must leave the state after the last commit reported or after the one under way, whole,
//   in a table that passes the structural check and takes further writes; each run's log keeps
//   the journal's order.
// - Kills: this test program started again as a child writes in a loop and is killed with SIGKILL
//   at random moments (some while it starts and its engine recovers the folder); a new start
//   finds every commit the child reported and nothing half written. The same writes over
//   korvi-server's socket, the server killed under them, keep every commit that returned.
// A BLOB emptied by a change leaves no segment behind (the structural check of the series found it),
// nor does an add refused inside the caller's transaction.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "dbaccess/tests/AccessCrashWork.h"
#include "dbaccess/tests/VizerServerKit.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"
#include "engine/storage/tests/PowerLossKit.h"
#include "engine/storage/tests/StorageTestKit.h"
#include "engine/storage/tests/KillChildKit.h"

using namespace korvi;
using namespace korvi::test;
using namespace korvi::test::powerloss;

namespace {

// What the structural check needs of the open table: its BLOBs' numbers and the separator
// lengths of its index trees.
struct TTableShape {
  std::vector<std::int64_t> Blobs;
  std::vector<std::uint16_t> KeyLengths;
  void Take(accesscrash::TAccess& A) {
    auto* t = dynamic_cast<TjivVizerTable*>(A.Table.get());
    auto* db = dynamic_cast<TnxServerDatabase*>(dynamic_cast<TjivVizerDatabase*>(A.Db.get())->GetEngineDatabase());
    if (!t || !db) return;
    TnxAbstractCursor* c = t->EngineCursor();
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()) + 4);
    c->SetToBegin();
    while (c->RecordGetNext(nxltNoLock, r.data()) == 0) {
      bool isNull = true;
      std::int64_t nr = 0;
      f->GetRecordField(2, r.data(), isNull, &nr);
      if (!isNull && nr != 0) Blobs.push_back(nr);
    }
    TnxServerBaseTable* table = nullptr;
    bool readOnly = false;
    if (db->sdGetTable(table, accesscrash::TableName, "", false, readOnly, false) != 0 || !table) return;
    if (TnxBaseIndicesEngine* ie = table->IndicesEngine())
      for (std::int32_t i = 0; i < ie->IndexCount(); ++i) {
        auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(ie->Index(i));
        KeyLengths.push_back(tree ? tree->NodeKeyLength() : 0);
      }
  }
};

// The table file's structure with its records, index trees and BLOBs, read past every cache.
std::string StructureProblem(const std::string& Folder, const TTableShape& Shape) {
  const TStructureReport rep = CheckTableStructure(Folder + "/" + accesscrash::TableName + ".nx3", {},
                                                   [&](const TStructureWalk& w) {
                                                     IndexOwners(Shape.KeyLengths, "Indices", "Record")(w);
                                                     SegmentedBlobOwners(Shape.Blobs)(w);
                                                   });
  return rep.Ok() ? std::string() : "structural check: " + rep.Text();
}

// Judges the folder (accesscrash::Judge) and checks the table's structure after.
std::string JudgeWhole(const std::string& Folder, std::int64_t aFrom, int& aWhich) {
  TTableShape shape;
  const std::string problem =
      accesscrash::Judge(Folder, aFrom, aWhich, [&](accesscrash::TAccess& A) { shape.Take(A); });
  return problem.empty() ? StructureProblem(Folder, shape) : problem;
}

// A BLOB emptied by a change goes with it: the table's heap keeps no segment that no record holds
// (it kept the whole BLOB until the table was packed).
TEST(AccessBlobSpace, ABlobEmptiedByAChangeLeavesNothingBehind) {
  TTempFolder folder;
  ASSERT_EQ(accesscrash::Setup(folder.Path), "");
  TTableShape shape;
  {
    accesscrash::TAccess a;
    ASSERT_TRUE(a.Open(folder.Path, false)) << a.Error;
    // 10: the counter gets a BLOB, 17: it is emptied, 24: a new one, then two items with BLOBs,
    // the second emptied while the first stays.
    for (std::int64_t k : {10, 17, 24, 1, 8}) ASSERT_EQ(accesscrash::Commit(a, k), "");
    ASSERT_TRUE(a.Table->SeekF({TjivValue(8)}, true));
    vizertest::TRec r(a.Table);
    ASSERT_TRUE(a.Table->RecordRead(r.data(), true));
    r.Set("Data", TjivValue::Null());
    ASSERT_TRUE(a.Table->RecordModify(r.data(), true)) << a.Table->LastErrorStr();
    std::string problem;
    const accesscrash::TState s = accesscrash::Read(a.Table, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(s.at(0).Data, accesscrash::Content(24));
    EXPECT_EQ(s.at(1).Data, accesscrash::Content(1));
    EXPECT_EQ(s.at(8).Data, "");
    shape.Take(a);
  }
  EXPECT_EQ(shape.Blobs.size(), 2u);
  EXPECT_EQ(StructureProblem(folder.Path, shape), "");
}

// An add with a BLOB inside the caller's transaction writes at the caller's level (no level of
// its own per record): when its record is refused (a taken key), the BLOB it made goes again, so
// that the caller's commit keeps no segment that no record holds; the adds that succeed around it
// keep theirs, and the caller's rollback takes every one back.
TEST(AccessBlobSpace, AnAddRefusedInTheCallersTransactionLeavesNoBlobBehind) {
  TTempFolder folder;
  ASSERT_EQ(accesscrash::Setup(folder.Path), "");
  TTableShape shape;
  {
    accesscrash::TAccess a;
    ASSERT_TRUE(a.Open(folder.Path, false)) << a.Error;
    const auto add = [&](std::int32_t Id, std::int64_t k) {
      vizertest::TRec r(a.Table);
      r.Set("Id", TjivValue(Id));
      r.Set("Name", TjivValue("item " + std::to_string(k)));
      r.Set("Data", TjivValue(accesscrash::StreamOf(accesscrash::Content(k))));
      return a.Table->RecordAdd(r.data());
    };
    ASSERT_TRUE(a.Db->TransactionStart(false));
    ASSERT_TRUE(add(1, 1)) << a.Table->LastErrorStr();
    EXPECT_FALSE(add(1, 2));  // the key is taken: refused, its BLOB not kept
    EXPECT_FALSE(add(0, 3));  // the counter row's key
    ASSERT_TRUE(add(2, 4)) << a.Table->LastErrorStr();
    ASSERT_TRUE(a.Db->TransactionCommit()) << a.Db->LastErrorStr();
    // Rolled back whole: the caller's level holds the records and their BLOBs.
    ASSERT_TRUE(a.Db->TransactionStart(false));
    ASSERT_TRUE(add(3, 5)) << a.Table->LastErrorStr();
    EXPECT_FALSE(add(2, 6));
    a.Db->TransactionRollback();
    std::string problem;
    const accesscrash::TState s = accesscrash::Read(a.Table, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s.at(1).Data, accesscrash::Content(1));
    EXPECT_EQ(s.at(2).Data, accesscrash::Content(4));
    EXPECT_EQ(s.count(3), 0u);
    shape.Take(a);
  }
  EXPECT_EQ(shape.Blobs.size(), 2u);
  EXPECT_EQ(StructureProblem(folder.Path, shape), "");
}

class TAccessWorkload : public TWorkload {
 public:
  explicit TAccessWorkload(std::uint64_t aCommits) : FCommits(aCommits) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    const std::string problem = accesscrash::Setup(aFolder);
    if (!problem.empty()) throw std::runtime_error(problem);
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    accesscrash::TAccess a;
    if (!a.Open(aFolder, false)) throw std::runtime_error(a.Error);
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      const std::string problem = accesscrash::Commit(a, static_cast<std::int64_t>(k));
      if (!problem.empty()) throw std::runtime_error(problem);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    const std::string problem = JudgeWhole(aFolder, static_cast<std::int64_t>(aCommitted), aWhich);
    if (problem.empty() && aWhich == 1 && aCommitted >= FCommits) return "a commit that was never made shows";
    return problem;
  }

 private:
  std::uint64_t FCommits;
};

TEST(AccessPowerLoss, EveryKindOfWriteSurvivesEveryCut) {
  TAccessWorkload w(42);
  RunPowerLossSeries("access layer", w, 300, 1103);
}

TEST(AccessPowerLoss, EveryKindOfWriteSurvivesACutRightAfterItReturns) {
  TAccessWorkload w(28);
  RunReturnedCommitCuts("access layer", w);
}

// ---- Kills ------------------------------------------------------------------------------------------

constexpr const char* ChildFolderVar = "KORVI_ACCESS_KILL_FOLDER";
constexpr const char* ChildFromVar = "KORVI_ACCESS_KILL_FROM";

// Runs only as the child: commits from the one after KORVI_ACCESS_KILL_FROM on, reporting each on
// descriptor 3, until it is killed.
TEST(AccessKillChild, CommitsUntilKilled) {
  const char* folder = std::getenv(ChildFolderVar);
  const char* from = std::getenv(ChildFromVar);
  if (!folder || !from) GTEST_SKIP() << "started by AccessKill only";
  accesscrash::TAccess a;
  if (!a.Open(folder, false)) {
    std::fprintf(stderr, "child: %s\n", a.Error.c_str());
    ::_exit(3);
  }
  for (std::int64_t k = std::atoll(from) + 1;; ++k) {
    const std::string problem = accesscrash::Commit(a, k);
    if (!problem.empty()) {
      std::fprintf(stderr, "child: %s\n", problem.c_str());
      ::_exit(3);
    }
    if (::write(3, &k, sizeof(k)) != sizeof(k)) ::_exit(4);
  }
}

using TKillCycle = test::TKilledChild;

TKillCycle RunChild(const std::string& aFolder, std::int64_t aFrom, int aDelayMs, bool aAfterFirst) {
  return test::RunKilledChild("dbaccess_tests", "AccessKillChild.*", {{ChildFolderVar, aFolder}, {ChildFromVar, std::to_string(aFrom)}}, aDelayMs,
                              aAfterFirst, 0);
}

TEST(AccessKill, ReportedWritesSurviveKillsAtRandomMoments) {
  if (std::getenv(ChildFolderVar)) GTEST_SKIP();
  TTempFolder folder;
  ASSERT_EQ(accesscrash::Setup(folder.Path), "");
  std::mt19937 rng(20261231);
  std::int64_t known = 0;
  int kills = 0, duringStart = 0, ahead = 0;
  std::vector<std::string> failures;
  for (int cycle = 0; cycle < 40 && failures.size() < 10; ++cycle) {
    // Every fourth kill lands while the child starts: its engine, the folder's recovery, the table.
    const bool early = cycle % 4 == 0;
    const TKillCycle c = RunChild(folder.Path, known, static_cast<int>(rng() % (early ? 40 : 120)), !early);
    const std::string where = "cycle " + std::to_string(cycle) + ": ";
    if (c.Signalled) ++kills;
    else failures.push_back(where + c.ChildError);
    if (early && c.Reported == 0) ++duringStart;
    known = std::max(known, c.Reported);
    int which = -1;
    const std::string problem = JudgeWhole(folder.Path, known, which);
    if (!problem.empty()) {
      failures.push_back(where + problem + " (" + std::to_string(known) + " commits reported)");
      break;  // the next child would start from a state no model describes
    }
    // A commit done but not reported before the kill is the next child's start.
    ahead += which;
    known += which;
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << all;
  EXPECT_GE(kills, 36);
  EXPECT_GT(duringStart, 0) << "no kill landed in the child's start";
  EXPECT_GT(known, 70) << "the children committed too little to tell anything";
  std::printf("[kill access layer] %d kills (%d during start), %lld commits reported, %d done but not reported, "
              "%zu failures\n",
              kills, duringStart, static_cast<long long>(known) - ahead, ahead, failures.size());
}

// ---- The server killed under a client ------------------------------------------------------------------

// korvi-server killed with SIGKILL while a client writes through the access layer over its Unix
// socket: the server's own paths of the layer's requests (a batch in its own transaction, a change
// carrying its BLOBs, the client's transaction and its steps) under a kill. After each kill the
// server starts again on its folder, and a new client finds every commit that returned to the
// client before the kill and nothing half written.
TEST(AccessKill, CommitsOverTheServerSurviveItsKills) {
  test::TServerProcess server(vizertest::kVizerServerProgram);
  ASSERT_TRUE(server.Start()) << "korvi-server did not start";
  auto config = [&] {
    TjivSessionConfig cfg;
    cfg.DBType = stVizer4;
    cfg.ConnType = ctNamedPipe;
    cfg.Host = server.LocalSocket;
    cfg.User = test::kUser;
    cfg.Password = test::kPassword;
    return cfg;
  };
  {
    const TjivSessionConfig cfg = config();
    ASSERT_EQ(accesscrash::Setup("", &cfg), "");
  }
  std::mt19937 rng(20261231);
  std::int64_t known = 0;
  int kills = 0, ahead = 0;
  std::vector<std::string> failures;
  for (int cycle = 0; cycle < 8 && failures.empty(); ++cycle) {
    const std::string where = "cycle " + std::to_string(cycle) + ": ";
    std::atomic<std::int64_t> returned{known};
    std::atomic<bool> killed{false}, started{false};
    std::string clientError;
    std::thread client([&] {
      accesscrash::TAccess a;
      if (!a.Open(config(), "", false)) {
        clientError = a.Error;
        started = true;
        return;
      }
      started = true;
      for (std::int64_t k = known + 1;; ++k) {
        const std::string problem = accesscrash::Commit(a, k);
        if (!problem.empty()) {
          // Refused while the server lives is a fault; after the kill it is the kill's answer.
          if (!killed) clientError = problem;
          return;
        }
        returned = k;
      }
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 200));
    killed = true;
    server.Kill(SIGKILL);
    ++kills;
    // The client's transport tries the lost connection again for a few seconds before it gives up.
    client.join();
    if (!clientError.empty()) failures.push_back(where + "the client was refused while the server ran: " + clientError);
    known = std::max(known, returned.load());
    if (!server.Start()) {
      failures.push_back(where + "korvi-server does not start again on its folder");
      break;
    }
    int which = -1;
    const TjivSessionConfig cfg = config();
    const std::string problem = accesscrash::Judge("", known, which, {}, &cfg);
    if (!problem.empty()) {
      failures.push_back(where + problem + " (" + std::to_string(known) + " commits returned)");
      break;
    }
    ahead += which;
    known += which;
  }
  server.Kill(SIGTERM);
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << all;
  EXPECT_GT(known, 40) << "the clients committed too little to tell anything";
  std::printf("[kill korvi-server under the access layer] %d kills, %lld commits returned, %d done but not returned, "
              "%zu failures\n",
              kills, static_cast<long long>(known) - ahead, ahead, failures.size());
}

}  // namespace
