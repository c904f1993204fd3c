// A process killed inside a step leaves its action unfinished: a new start offers it, undo
// refuses it, and the browser shows it so. The killed process is this test program run again
// for the child's test alone (a fresh process over the same database folder).

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTableWidget>
#include <algorithm>
#include <cstdlib>

#include "archive/D_ArchiveAct.h"
#include "archive/tests/ArchiveTestKit.h"

namespace korvi {
namespace {

constexpr const char* ChildFolderVar = "KORVI_ARCHIVE_CHILD_FOLDER";
constexpr const char* ChildPipeVar = "KORVI_ARCHIVE_CHILD_PIPE";

// The managers over an existing database folder, as a new start of the program makes them.
struct TDbOpen {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  bool Open(const std::string& Folder) {
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    vizertest::TVizerServer{}.Fill(cfg);
    if (!Mgr->SessionAdd(cfg)) return false;
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    return Session && Session->DatabaseCreate("DATA", {TVariant(Folder)});
  }
};

// Runs only as the child: opens a step, changes a record, tells the parent and waits to be killed.
TEST(ArchiveCrashChild, OpensAStepAndWaits) {
  const char* folder = std::getenv(ChildFolderVar);
  const char* pipe = std::getenv(ChildPipeVar);
  if (!folder || !pipe) GTEST_SKIP() << "run by ArchiveCrash only";
  qttest::EnsureApp();
  RegisterJivVizer4();
  TDbOpen db;
  ASSERT_TRUE(db.Open(folder));
  auto asc = MakeRef<tablestest::TTestAsc>();
  auto registry = MakeRef<TTableMgrsSlots>();
  registry->SetJIV(db.Mgr);
  registry->SetASC(asc);
  registry->SetSysAdmin(MakeRef<tablestest::TTestSysAdmin>());
  auto archive = MakeRef<TArchiveMgr>();
  registry->SetArchive(archive);
  SetMapInterface(registry);
  archive->Activate();
  Ref<IjivTable> trees = db.Mgr->TableOpen("eng", "DATA", "Stromy", "");
  ASSERT_TRUE(trees);
  archive->MemoryBegin("sázení", {"DATA"}, 0, 0);
  vizertest::TRec rec(trees);
  rec.Set("Id", TjivValue(2));
  rec.Set("Name", TjivValue("Jeřáb"));
  ASSERT_TRUE(trees->RecordAdd(rec.data()));
  archive->MemoryDb(trees, TGrfIdt{}, nullptr, rec.data());
  const int fd = std::atoi(pipe);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  for (;;) ::pause();
}

class ArchiveCrash : public archivetest::ArchiveFixture {};

TEST_F(ArchiveCrash, AStepOfAKilledProcessStaysUnfinishedAndUndoRefusesIt) {
  Mgr_->MemoryBegin("první", "DATA");
  PutTree(1, "Lípa", 10);
  Mgr_->MemoryEnd();
  // The parent lets the database go while the child works on it.
  Trees = Objects = nullptr;
  Registry->SetJIV(nullptr);
  Session = nullptr;
  Mgr = nullptr;

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    ::setenv(ChildFolderVar, Folder.c_str(), 1);
    ::setenv(ChildPipeVar, std::to_string(fds[1]).c_str(), 1);
    ::execl("/proc/self/exe", "archive_tests", "--gtest_filter=ArchiveCrashChild.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  const bool ready = ::poll(&p, 1, 60000) == 1 && (p.revents & POLLIN);
  char c = 0;
  const bool said = ready && ::read(fds[0], &c, 1) == 1;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fds[0]);
  ASSERT_TRUE(said) << "the child did not reach its step";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // A new start over the same database.
  TDbOpen db;
  ASSERT_TRUE(db.Open(Folder));
  Mgr = db.Mgr;
  Session = db.Session;
  Registry->SetJIV(Mgr);
  Mgr_ = MakeRef<TArchiveMgr>();
  Registry->SetArchive(Mgr_);
  Mgr_->Activate();
  Trees = Mgr->TableOpen("eng", "DATA", "Stromy", "");
  ASSERT_TRUE(Trees);
  const auto before = Rows(Trees);
  ASSERT_EQ(before.size(), 2u) << "the child's change is in the table";

  TArchiveActRec act;
  ASSERT_TRUE(Acts()->Read(2, act));
  EXPECT_GT(act.Lock, 0);
  EXPECT_EQ(act.GroupName, "sázení");
  ASSERT_TRUE(Mgr_->CanUndo());
  EXPECT_EQ(Mgr_->UndoCaption(), "sázení");
  EXPECT_FALSE(Mgr_->Undo());
  EXPECT_NE(Mgr_->LastError().find(ArchiveUnfinishedAction), std::string::npos) << Mgr_->LastError();
  EXPECT_EQ(Rows(Trees), before);
  EXPECT_TRUE(Mgr_->CanUndo()) << "the refused step stays where it was";

  // The browser lists both actions, newest first, the unfinished one marked so.
  TArchiveActDlg dlg(nullptr, "DATA", "Archive", "GroupId in (1,2)", "pro vybrané objekty (2)");
  ASSERT_TRUE(dlg.Loaded());
  QTableWidget* grid = dlg.Grid();
  ASSERT_EQ(grid->rowCount(), 2);
  const auto cell = [&](int r, int c) { return grid->item(r, c)->text().toStdString(); };
  std::vector<std::string> ids{cell(0, 0), cell(1, 0)};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
  for (int r = 0; r < 2; ++r) {
    const bool unfinished = cell(r, 0) == "2";
    EXPECT_EQ(cell(r, 2), unfinished ? ArchiveUnfinishedAction : "");
    EXPECT_EQ(cell(r, 1), "Novák");
  }
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Archiv změn pro vybrané objekty (2)");
}

}  // namespace
}  // namespace korvi
