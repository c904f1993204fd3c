// The change archive's writes under kills and power cuts. Step k of the work changes the trees as
// the program's tables do and records it: tree k is added, and every third step also changes the
// tree before it (a second archived record); the step is reported once MemoryEnd returned. A step
// is several commits (its action opened unfinished, the tree, each archived record, the action
// finished), so after a kill or a cut:
// - every step reported has its changes in the trees and its action finished, with one archived
//   record for each change, in order;
// - a finished action is never short of a record, and no action finishes without its changes;
// - at most the step under way shows beyond them: its action unfinished with a prefix of its
//   records, or finished whole;
// - the tables take the next step.
// Kills: this test program started again as a child steps in a loop and is killed with SIGKILL at
// random moments. Power cuts: the storage's disk model (engine/storage/tests/PowerLossKit.h).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <random>
#include <thread>

#include "archive/tests/ArchiveTestKit.h"
#include "engine/storage/tests/PowerLossKit.h"
#include "engine/storage/tests/KillChildKit.h"

namespace korvi {
namespace {

using namespace korvi::test::powerloss;

constexpr const char* TreesTable = "Stromy";

std::string StepCaption(std::int64_t k) { return "krok " + std::to_string(k); }
// A tree's height after the steps: its own sets k, step k + 1 (every third) changes it.
double HeightAfter(std::int64_t Tree, std::int64_t Steps) {
  return (Tree + 1) % 3 == 0 && Tree + 1 <= Steps ? 1000.0 + static_cast<double>(Tree) : static_cast<double>(Tree);
}
// The changes step k archives.
int ChangesOf(std::int64_t k) { return k % 3 == 0 && k > 0 ? 2 : 1; }

// The database and the archive over a folder, as a start of the program makes them.
struct TArchiveOpen {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Registry;
  Ref<TArchiveMgr> Archive;
  Ref<IjivTable> Trees;
  std::string Error;
  bool Open(const std::string& Folder) {
    qttest::EnsureApp();
    RegisterJivVizer4();
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    if (!Mgr->SessionAdd(cfg)) return Fail("no session");
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    if (!Session || !Session->DatabaseCreate("DATA", {TVariant(Folder)})) return Fail("the database does not open");
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<tablestest::TTestAsc>());
    Registry->SetSysAdmin(MakeRef<tablestest::TTestSysAdmin>());
    Archive = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Archive);
    SetMapInterface(Registry);
    Archive->Activate();
    Trees = Mgr->TableOpen("eng", "DATA", TreesTable, "", archivetest::TreeFields(),
                           {TjivIndex::Make("Id", "Id", "", true, true, false, false)}, EmptyJivTableInfo,
                           {ooCanCreate}, nullptr, nullptr);
    if (!Trees) return Fail("the trees do not open: " + Mgr->LastErrorStr());
    return true;
  }
  void Close() {
    Trees = nullptr;
    if (Archive) Archive->Deactivate();
    Archive = nullptr;
    if (Registry) SetMapInterface(nullptr);
    Registry = nullptr;
    Session = nullptr;
    Mgr = nullptr;
  }
  ~TArchiveOpen() { Close(); }

 private:
  bool Fail(const std::string& Why) {
    Error = Why;
    Close();
    return false;
  }
};

// Writes a tree as the tables do: the table first, then the archive with the record before.
std::string PutStepTree(const Ref<IjivTable>& T, const Ref<IArchiveMgr>& A, std::int32_t Id, double Height) {
  vizertest::TRec old(T), rec(T);
  old.Set("Id", TjivValue(Id));
  T->ActivatePrimaryIndex();
  const bool exists = T->RecordFind(old.data(), true, 1);
  rec.Set("Id", TjivValue(Id));
  rec.Set("Name", TjivValue("strom " + std::to_string(Id)));
  rec.Set("Height", TjivValue(Height));
  if (!(exists ? T->RecordModify(rec.data(), true) : T->RecordAdd(rec.data())))
    return "tree " + std::to_string(Id) + ": " + T->LastErrorStr();
  A->MemoryDb(T, TGrfIdt{}, exists ? old.data() : nullptr, rec.data());
  return std::string();
}

std::string RunStep(TArchiveOpen& O, std::int64_t k) {
  O.Archive->MemoryBegin(StepCaption(k), {"DATA"}, 0, 0);
  std::string problem = PutStepTree(O.Trees, O.Archive, static_cast<std::int32_t>(k), static_cast<double>(k));
  if (problem.empty() && ChangesOf(k) == 2)
    problem = PutStepTree(O.Trees, O.Archive, static_cast<std::int32_t>(k - 1), 1000.0 + static_cast<double>(k - 1));
  O.Archive->MemoryEnd();
  return problem;
}

// Judges the folder after a kill or cut: empty when sound, and aFinished the last step whose
// action is finished (at least aReported, at most one more). aAbandoned: steps a kill left with
// their tree written and their action unfinished, which no later start takes up again.
std::string JudgeSteps(const std::string& Folder, std::int64_t aReported, std::int64_t& aFinished,
                  const std::set<std::int64_t>& aAbandoned = {}) {
  aFinished = -1;
  TArchiveOpen o;
  if (!o.Open(Folder)) return o.Error;
  // The trees: 0 .. n, each with its height after the steps that reached it.
  std::map<std::int32_t, double> trees;
  o.Trees->ActivatePrimaryIndex();
  o.Trees->First();
  vizertest::TRec b(o.Trees);
  while (o.Trees->RecordRead(b.data(), true)) {
    trees[b.Get("Id").AsInteger()] = b.Get("Height").AsDouble();
    o.Trees->RecordNull(b.data());
    if (!o.Trees->Next()) break;
  }
  const std::int64_t n = trees.empty() ? -1 : trees.rbegin()->first;
  if (static_cast<std::int64_t>(trees.size()) != n + 1) return "the trees have a gap below " + std::to_string(n);
  if (n < aReported) return "tree " + std::to_string(aReported) + " of a reported step is missing";
  if (n > aReported + 1) return "tree " + std::to_string(n) + " of a step never begun shows";
  // The actions, each named by its step; a step a kill interrupted before its tree went in is
  // begun again by the next start, so its name may stand on an unfinished action and a finished one.
  const tablestest::TTestAsc asc;
  const Ref<IArchiveActFile> acts =
      TArchiveActFile::Open(o.Session, "DATA", TArchiveMgr::ActTableName, asc.Name, asc.Owner, false);
  const Ref<IArchiveDbFile> recs =
      TArchiveDbFile::Open(o.Session, "DATA", TArchiveMgr::DbTableName, asc.Name, asc.Owner, false);
  if (!acts || !recs) return "the archive's tables do not open";
  std::set<std::int64_t> finished;
  for (std::int32_t id = 1; id < acts->FreeGroupId(); ++id) {
    TArchiveActRec a;
    if (!acts->Read(id, a)) return "action " + std::to_string(id) + " is missing below the next free one";
    const std::string at = "action " + std::to_string(id) + " (\"" + a.GroupName + "\"): ";
    if (a.GroupName.rfind("krok ", 0) != 0) return at + "not a step's";
    const std::int64_t k = std::atoll(a.GroupName.c_str() + 5);
    std::vector<std::pair<int, std::int32_t>> rows;  // state and number of each archived record
    recs->ReadActionRecs(pmNone, "", id, rdForward, [&](void* r) {
      const auto* x = static_cast<const TArchiveDbRec*>(r);
      rows.emplace_back(x->State, x->Id);
    });
    const int want = ChangesOf(k);
    if (static_cast<int>(rows.size()) > want) return at + std::to_string(rows.size()) + " archived records";
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].first != (i == 0 ? asCreate : asEdit) || rows[i].second != static_cast<std::int32_t>(i + 1))
        return at + "archived record " + std::to_string(i + 1) + " is not the step's";
    if (a.Lock != 0) continue;  // unfinished: shown so, never undone
    if (static_cast<int>(rows.size()) != want || a.DbCount != want)
      return at + "finished with " + std::to_string(rows.size()) + " of " + std::to_string(want) + " records (" +
             std::to_string(a.DbCount) + " counted)";
    if (k > n) return at + "finished without its tree";
    if (aAbandoned.count(k)) return at + "finished after its step was left unfinished";
    if (!finished.insert(k).second) return at + "the step's second finished action";
  }
  for (std::int64_t k = 0; k <= aReported; ++k)
    if (!aAbandoned.count(k) && !finished.count(k))
      return "the action of reported step " + std::to_string(k) + " is not finished";
  const std::int64_t last = finished.empty() ? -1 : *finished.rbegin();
  if (last > aReported + 1) return "step " + std::to_string(last) + " finished but never begun";
  for (const auto& [id, h] : trees) {
    // A step left unfinished, or the one under way, may have changed the tree before its own
    // without archiving it.
    const bool open = aAbandoned.count(id + 1) || (id + 1 == n && n > last);
    if (h != HeightAfter(id, last) && !(open && (h == static_cast<double>(id) || h == HeightAfter(id, id + 1))))
      return "tree " + std::to_string(id) + " is " + std::to_string(h) + " high";
  }
  const std::int64_t finishedLast = last;
  aFinished = finishedLast;
  // The tables still take changes: a tree outside the steps' numbers goes in and out again.
  vizertest::TRec probe(o.Trees);
  probe.Set("Id", TjivValue(-1));
  probe.Set("Name", TjivValue("zkouška"));
  if (!o.Trees->RecordAdd(probe.data())) return "the trees take no new record: " + o.Trees->LastErrorStr();
  if (!o.Trees->SeekF({TjivValue(-1)}, true) || !o.Trees->RecordDelete())
    return "the probe tree does not go: " + o.Trees->LastErrorStr();
  return std::string();
}

// Step 0 makes the trees and the archive's tables (a table is built outside any journal).
std::string StepsSetup(const std::string& Folder) {
  TArchiveOpen o;
  if (!o.Open(Folder)) return o.Error;
  return RunStep(o, 0);
}

// ---- Power loss ---------------------------------------------------------------------------------------

class TArchiveWorkload : public TWorkload {
 public:
  explicit TArchiveWorkload(std::uint64_t aSteps) : FSteps(aSteps) {}
  std::uint64_t Commits() const override { return FSteps; }
  void Setup(const std::string& aFolder) override {
    const std::string problem = StepsSetup(aFolder);
    if (!problem.empty()) throw std::runtime_error(problem);
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TArchiveOpen o;
    if (!o.Open(aFolder)) throw std::runtime_error(o.Error);
    for (std::uint64_t k = 1; k <= FSteps; ++k) {
      const std::string problem = RunStep(o, static_cast<std::int64_t>(k));
      if (!problem.empty()) throw std::runtime_error(problem);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    std::int64_t finished = -1;
    const std::string problem = JudgeSteps(aFolder, static_cast<std::int64_t>(aCommitted), finished);
    aWhich = static_cast<int>(finished - static_cast<std::int64_t>(aCommitted));
    if (problem.empty() && finished > static_cast<std::int64_t>(FSteps)) return "a step that was never made shows";
    return problem;
  }

 private:
  std::uint64_t FSteps;
};

TEST(ArchivePowerLoss, StepsSurviveEveryCut) {
  TSilentModeScope silent;
  TArchiveWorkload w(24);
  RunPowerLossSeries("archive steps", w, 200, 5021);
}

TEST(ArchivePowerLoss, StepsSurviveACutRightAfterTheyEnd) {
  TSilentModeScope silent;
  TArchiveWorkload w(12);
  RunReturnedCommitCuts("archive steps", w);
}

// ---- Kills ------------------------------------------------------------------------------------------

constexpr const char* KillFolderVar = "KORVI_ARCHIVE_KILL_FOLDER";
constexpr const char* KillFromVar = "KORVI_ARCHIVE_KILL_FROM";

// Runs only as the child: steps from the one after KORVI_ARCHIVE_KILL_FROM on, reporting each on
// descriptor 3, until it is killed.
TEST(ArchiveKillChild, StepsUntilKilled) {
  const char* folder = std::getenv(KillFolderVar);
  const char* from = std::getenv(KillFromVar);
  if (!folder || !from) GTEST_SKIP() << "started by ArchiveKill only";
  TSilentModeScope silent;
  TArchiveOpen o;
  if (!o.Open(folder)) {
    std::fprintf(stderr, "child: %s\n", o.Error.c_str());
    ::_exit(3);
  }
  for (std::int64_t k = std::atoll(from) + 1;; ++k) {
    const std::string problem = RunStep(o, k);
    if (!problem.empty()) {
      std::fprintf(stderr, "child: %s\n", problem.c_str());
      ::_exit(3);
    }
    if (::write(3, &k, sizeof(k)) != sizeof(k)) ::_exit(4);
  }
}

using TStepKillCycle = test::TKilledChild;

TStepKillCycle RunStepChild(const std::string& aFolder, std::int64_t aFrom, int aDelayMs, bool aAfterFirst) {
  return test::RunKilledChild("archive_tests", "ArchiveKillChild.*", {{KillFolderVar, aFolder}, {KillFromVar, std::to_string(aFrom)}}, aDelayMs,
                              aAfterFirst, -1);
}

TEST(ArchiveKill, ReportedStepsSurviveKillsAtRandomMoments) {
  if (std::getenv(KillFolderVar)) GTEST_SKIP();
  TSilentModeScope silent;
  test::TTempFolder folder;
  ASSERT_EQ(StepsSetup(folder.Path), "");
  std::mt19937 rng(20261230);
  // The last step whose action is finished; a step begun but not finished is left behind.
  std::int64_t known = 0;
  std::set<std::int64_t> abandoned;
  int kills = 0;
  std::vector<std::string> failures;
  for (int cycle = 0; cycle < 36 && failures.empty(); ++cycle) {
    const bool early = cycle % 4 == 0;
    const TStepKillCycle c = RunStepChild(folder.Path, known, static_cast<int>(rng() % (early ? 40 : 150)), !early);
    const std::string where = "cycle " + std::to_string(cycle) + ": ";
    if (c.Signalled) ++kills;
    else failures.push_back(where + c.ChildError);
    std::int64_t finished = -1;
    const std::string problem = JudgeSteps(folder.Path, std::max(known, c.Reported), finished, abandoned);
    if (!problem.empty()) {
      failures.push_back(where + problem + " (step " + std::to_string(std::max(known, c.Reported)) + " reported)");
      break;
    }
    // The child's next start takes up after the last tree: a step whose tree went in but whose
    // action did not finish stays unfinished.
    TArchiveOpen o;
    ASSERT_TRUE(o.Open(folder.Path)) << o.Error;
    o.Trees->ActivatePrimaryIndex();
    o.Trees->Last();
    vizertest::TRec b(o.Trees);
    ASSERT_TRUE(o.Trees->RecordRead(b.data(), false));
    const std::int64_t last = b.Get("Id").AsInteger();
    if (last > finished) abandoned.insert(last);
    known = last;
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << all;
  EXPECT_GE(kills, 32);
  EXPECT_GT(known, 50) << "the children stepped too little to tell anything";
  std::printf("[kill archive] %d kills, %lld steps, %zu left unfinished with their tree, %zu failures\n", kills,
              static_cast<long long>(known), abandoned.size(), failures.size());
}

}  // namespace
}  // namespace korvi
