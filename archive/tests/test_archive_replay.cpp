// Undo and redo of steps over several databases: a step is replayed whole or not at all, also when
// a database refuses its commit after another committed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "archive/tests/ArchiveTestKit.h"
#include "engine/storage/nxseJournalEngine.h"

namespace korvi {
namespace {

using archivetest::ArchiveFixture;

// The engine's journal that fails as a full disk would at the n-th commit (counted from the moment
// it is armed) of a database folder: the commit is refused and the transaction stays to be rolled
// back. It is the engine's journal for the whole test, so that no journal of another class serves
// the folders meanwhile.
class TFullDiskJournals {
public:
  TFullDiskJournals() : FSaved(nxJournalEngineClass()) {
    nxRegisterJournalEngineClass(Class);
    nxSetJournalEngineClass(&Class);
  }
  ~TFullDiskJournals() {
    Arm({});
    nxSetJournalEngineClass(FSaved);
    nxUnregisterJournalEngineClass(Class);
  }
  // The folder of each database and the commit of it that fails.
  static void Arm(std::map<std::string, int> At) {
    std::lock_guard<std::mutex> g(Lock());
    Armed() = std::move(At);
    Commits().clear();
  }

private:
  class TJournal : public Tnx1xRollbackJournalEngine {
  public:
    using Tnx1xRollbackJournalEngine::Tnx1xRollbackJournalEngine;
    // Written before the tables' commit brackets open, as a lone commit's journal.
    bool CanGatherAhead() const override { return false; }
    void FinalizeJournal() override {
      bool fail = false;
      {
        const std::string folder = std::filesystem::path(FileName()).parent_path().lexically_normal().string();
        std::lock_guard<std::mutex> g(Lock());
        const auto at = Armed().find(folder);
        fail = at != Armed().end() && ++Commits()[folder] == at->second;
      }
      if (fail) throw EnxServerException(DBIERR_WRITEERR, std::string("No room left"));
      Tnx1xRollbackJournalEngine::FinalizeJournal();
    }
  };
  static std::unique_ptr<TnxBaseJournalEngine> Create(const std::string& FileName) {
    return std::make_unique<TJournal>(FileName);
  }
  static void Check(const std::string& Alias, const std::string& Path) {
    Tnx1xRollbackJournalEngine::Class().Check(Alias, Path);
  }
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, int>& Armed() {
    static std::map<std::string, int> m;
    return m;
  }
  static std::map<std::string, int>& Commits() {
    static std::map<std::string, int> m;
    return m;
  }
  static inline const TnxJournalEngineClass Class{"TArchiveFullDiskJournal", &Create, &Check};
  const TnxJournalEngineClass* FSaved;
};

// The fixture's database and a second one, "DATA2", each with a table of trees.
class ArchiveTwoDatabases : public ArchiveFixture {
protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    second = Folder + "/druha";
    std::filesystem::create_directories(second);
    ASSERT_TRUE(Session->DatabaseCreate("DATA2", {TVariant(second)})) << Session->LastErrorStr();
    Trees2 = Mgr->TableOpen("eng", "DATA2", "Stromy", "", archivetest::TreeFields(),
                            {TjivIndex::Make("Id", "Id", "", true, true, false, false)}, EmptyJivTableInfo,
                            {ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(Trees2);
  }
  void TearDown() override {
    Trees2 = nullptr;
    ArchiveFixture::TearDown();
  }
  std::vector<std::vector<std::string>> Both() { return {Rows(Trees), Rows(Trees2)}; }
  static std::string FolderName(const std::string& Path) {
    return std::filesystem::path(Path).lexically_normal().string();
  }

  TFullDiskJournals Journals;  // made before the fixture opens a database
  std::string second;
  Ref<IjivTable> Trees2;
};

TEST_F(ArchiveTwoDatabases, AStepIsUndoneInAllItsDatabasesOrInNone) {
  const std::string data = FolderName(Folder), data2 = FolderName(second);
  struct TCase {
    const char* Name;
    // The commit of each database's folder that fails. The first database commits first; when the
    // second refuses, the first is given the step back in a commit of its own.
    std::map<std::string, int> At;
    const char* Says;
    bool FirstStaysUndone;
  } cases[] = {
      {"the second database refuses its commit", {{data2, 1}}, "transakci databáze DATA2 nelze potvrdit", false},
      {"the first database refuses its commit", {{data, 1}}, "transakci databáze DATA nelze potvrdit", false},
      {"the second refuses and the first cannot take the step back",
       {{data2, 1}, {data, 2}},
       "V databázi DATA zůstala vrácena",
       true},
  };
  std::int32_t base = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    base += 10;
    PutTreeIn(Trees, base + 1, "Dub", 10);
    PutTreeIn(Trees2, base + 1, "Buk", 11);
    PutTreeIn(Trees2, base + 2, "Habr", 12);
    const auto before = Both();
    Mgr_->MemoryBegin("dvě databáze", {"DATA", "DATA2"}, 0, 0);
    PutTreeIn(Trees, base + 1, "Dub letní", 13);
    PutTreeIn(Trees, base + 3, "Javor", 14);
    PutTreeIn(Trees2, base + 1, "Buk lesní", 15);
    DropTreeIn(Trees2, base + 2);
    Mgr_->MemoryEnd();
    const auto after = Both();
    const auto acts = ActionIds("DATA"), acts2 = ActionIds("DATA2");

    TFullDiskJournals::Arm(c.At);
    const std::size_t live = JivRefLiveCount();
    EXPECT_FALSE(Mgr_->Undo());
    TFullDiskJournals::Arm({});
    EXPECT_EQ(JivRefLiveCount(), live);
    EXPECT_NE(Mgr_->LastError().find(c.Says), std::string::npos) << Mgr_->LastError();
    EXPECT_EQ(Mgr_->Depth(), 0);
    EXPECT_TRUE(Mgr_->CanUndo());
    EXPECT_EQ(Mgr_->UndoCaption(), "dvě databáze");
    EXPECT_FALSE(Mgr_->CanRedo());
    EXPECT_EQ(ActionIds("DATA2"), acts2) << "the refusing database archived no reversal";
    if (c.FirstStaysUndone) {
      EXPECT_EQ(Rows(Trees), before[0]);
      EXPECT_EQ(Rows(Trees2), after[1]);
      EXPECT_EQ(ActionIds("DATA").size(), acts.size() + 1) << "the first database keeps its reversal";
    } else {
      EXPECT_EQ(Both(), after) << "nothing changed in either database";
      EXPECT_EQ(ActionIds("DATA"), acts) << "the reversal went with the rows";
    }

    // The step (or what is left of it) is undone once the databases take it, and redone as one step.
    ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
    EXPECT_EQ(Both(), before);
    EXPECT_EQ(Mgr_->RedoCaption(), "dvě databáze");
    ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
    EXPECT_EQ(Both(), after);
    EXPECT_FALSE(Mgr_->CanRedo());
    ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
    EXPECT_EQ(Both(), before);
    ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  }
}

}  // namespace
}  // namespace korvi
