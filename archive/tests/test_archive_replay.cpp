// Undo and redo beyond one database and one run of the program: a step over several databases is
// replayed whole or not at all, also when a database refuses its commit after another committed;
// a new start finds the user's undo and redo lists as they stood, and opens a table with a
// password by the password the program keeps for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "archive/tests/ArchiveTestKit.h"
#include "base/R_Log.h"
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

// The user's steps, undos and redos, and new starts of the program ("start": a new manager over
// the same databases). Each line names the rows it leaves (those after the step of that number,
// 0 before any) and the captions the manager offers then. Run once without the new starts (the
// lines say what the manager does within one run) and once with them. Three steps can be undone:
// a new start reads the user's actions back in rounds until the lists no longer depend on older
// ones, and the script holds five times as many.
class ArchiveHistory : public ArchiveFixture {
protected:
  struct TLine {
    const char* Do;  // "krok N", "zpět", "znovu" or "start"
    int Rows;
    const char* Undo;
    const char* Redo;
  };
  void Run(bool Restarts) {
    static const TLine lines[] = {
        {"krok 1", 1, "krok 1", ""},       {"krok 2", 2, "krok 2", ""},       {"krok 3", 3, "krok 3", ""},
        {"start", 3, "krok 3", ""},        {"zpět", 2, "krok 2", "krok 3"},   {"start", 2, "krok 2", "krok 3"},
        {"zpět", 1, "krok 1", "krok 2"},   {"start", 1, "krok 1", "krok 2"},  {"znovu", 2, "krok 2", "krok 3"},
        {"start", 2, "krok 2", "krok 3"},  {"znovu", 3, "krok 3", ""},        {"start", 3, "krok 3", ""},
        {"zpět", 2, "krok 2", "krok 3"},   {"krok 4", 4, "krok 4", ""},       {"start", 4, "krok 4", ""},
        {"zpět", 2, "krok 2", "krok 4"},   {"zpět", 1, "krok 1", "krok 2"},   {"zpět", 0, "", "krok 1"},
        {"start", 0, "", "krok 1"},        {"znovu", 1, "krok 1", "krok 2"},  {"znovu", 2, "krok 2", "krok 4"},
        {"start", 2, "krok 2", "krok 4"},  {"znovu", 4, "krok 4", ""},        {"start", 4, "krok 4", ""},
    };
    Mgr_->SetUndoDepth(3);
    std::map<int, std::vector<std::vector<std::string>>> rows{{0, State()}};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const TLine& l = lines[i];
      SCOPED_TRACE(testing::Message() << "line " << i << ": " << l.Do);
      const std::string what = l.Do;
      if (what == "start") {
        if (!Restarts) continue;
        auto again = MakeRef<TArchiveMgr>();
        again->SetUndoDepth(3);
        Registry->SetArchive(again);
        again->Activate();
        Mgr_ = again;
      } else if (what == "zpět") {
        ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
      } else if (what == "znovu") {
        ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
      } else {
        // Step N plants tree N and renames tree 1 (a change that only undo gives back).
        const int n = std::stoi(what.substr(5));
        Mgr_->MemoryBegin(what, "DATA");
        PutTree(n, "strom " + std::to_string(n), n);
        if (n > 1) PutTree(1, "strom 1 po kroku " + std::to_string(n), 1);
        Mgr_->MemoryEnd();
        rows[n] = State();
      }
      ASSERT_TRUE(rows.count(l.Rows));
      EXPECT_EQ(State(), rows[l.Rows]);
      EXPECT_EQ(Mgr_->CanUndo(), *l.Undo != 0);
      EXPECT_EQ(Mgr_->UndoCaption(), l.Undo);
      EXPECT_EQ(Mgr_->CanRedo(), *l.Redo != 0);
      EXPECT_EQ(Mgr_->RedoCaption(), l.Redo);
    }
  }
};

TEST_F(ArchiveHistory, UndoAndRedoWithinOneRun) { Run(false); }
TEST_F(ArchiveHistory, UndoAndRedoAfterNewStartsAsWithinOneRun) { Run(true); }

class ArchivePasswords : public ArchiveFixture {};

// A table with a password, changed in a step: after a new start the archive knows no password
// (it stores none) and asks the program for the one it keeps for the table. The password is
// found neither in the archive's tables nor in the log.
TEST_F(ArchivePasswords, AfterANewStartATableWithAPasswordIsOpenedByThePasswordTheProgramKeeps) {
  const std::string password = "heslo-stromu", log = Folder + "/korvi.log";
  SetLogFileName(log);
  const auto fields = archivetest::TreeFields();
  const TjivIndices indices{TjivIndex::Make("Id", "Id", "", true, true, false, false)};
  const Ref<IjivTable> secret = Mgr->TableOpen("eng", "DATA", "Tajne", password, fields, indices,
                                               EmptyJivTableInfo, {ooCanCreate}, nullptr, nullptr);
  ASSERT_TRUE(secret);
  ASSERT_FALSE(Mgr->TableOpen("eng", "DATA", "Tajne", "")) << "the table is enciphered";
  PutTreeIn(secret, 1, "Dub", 10);
  struct TCase {
    const char* Name;
    bool Kept;  // the program keeps the table's password
  } cases[] = {{"the program keeps the password", true}, {"the program keeps none", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto before = Rows(secret);
    Mgr_->MemoryBegin("tajná úprava", "DATA");
    PutTreeIn(secret, 1, std::string("Dub po kroku: ") + c.Name, 12);
    PutTreeIn(secret, static_cast<std::int32_t>(Rows(secret).size()) + 1, "Javor", 3);
    Mgr_->MemoryEnd();
    const auto after = Rows(secret);

    auto again = MakeRef<TArchiveMgr>();
    std::vector<std::string> asked;
    if (c.Kept)
      again->OnTablePassword = [&](const std::string& Database, const std::string& Table) {
        asked.push_back(Database + "\\" + Table);
        return AnsiSameText(Table, "Tajne") ? password : std::string();
      };
    Registry->SetArchive(again);
    again->Activate();
    Mgr_ = again;
    ASSERT_EQ(Mgr_->UndoCaption(), "tajná úprava");
    if (c.Kept) {
      ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
      EXPECT_EQ(Rows(secret), before);
      EXPECT_EQ(asked, std::vector<std::string>{"DATA\\Tajne"});
      ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
      EXPECT_EQ(Rows(secret), after);
    } else {
      EXPECT_FALSE(Mgr_->Undo());
      EXPECT_NE(Mgr_->LastError().find("nelze vrátit: tabulku Tajne nelze otevřít."), std::string::npos) << Mgr_->LastError();
      EXPECT_EQ(Rows(secret), after);
      EXPECT_TRUE(Mgr_->CanUndo());
    }
  }
  SetLogFileName("");
  for (const char* table : {TArchiveMgr::ActTableName, TArchiveMgr::DbTableName}) {
    const Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", table, "");
    ASSERT_TRUE(t) << table;
    for (const std::string& row : Rows(t)) EXPECT_EQ(row.find(password), std::string::npos) << row;
  }
  std::ifstream in(log, std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("Tajne"), std::string::npos) << "the refused undo is logged";
  EXPECT_EQ(logged.find(password), std::string::npos) << logged;
}

}  // namespace
}  // namespace korvi
