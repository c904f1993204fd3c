// The change archive on the embedded engine: what each recording call writes, nesting, the
// module switched off, withdrawing to a mark, undo and redo of mixed steps, refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "archive/R_ArchiveXml.h"
#include "archive/tests/ArchiveTestKit.h"
#include "ui/tests/UiTestUtils.h"

// The archive runs on the embedded engine only: this program starts no korvi-server.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using archivetest::ArchiveFixture;

class ArchiveMgr : public ArchiveFixture {};

TEST_F(ArchiveMgr, AStepWritesItsActionAtOnceAndCompletesItAtTheOutermostEnd) {
  PutTree(1, "Lípa", 12.5);
  Mgr_->MemoryBegin("sázení", {"DATA"}, 0, 0);
  TArchiveActRec act;
  ASSERT_TRUE(Acts()->Read(1, act));
  EXPECT_EQ(act.GroupName, "sázení");
  EXPECT_GT(act.Lock, 0);  // written at the start, locked while the step runs
  EXPECT_EQ(act.User, 1u);
  EXPECT_DOUBLE_EQ(act.UpdateTime, Asc->Time);

  Mgr_->MemoryBegin("vnořená", {"DATA"}, 0, 0);
  PutTree(2, "Šťovík Ášť", 3);
  Mgr_->MemoryEnd();
  ASSERT_TRUE(Acts()->Read(1, act));
  EXPECT_GT(act.Lock, 0) << "an inner end completes nothing";
  EXPECT_FALSE(Mgr_->CanUndo());
  PutTree(1, "Lípa srdčitá", 13);
  DropTree(2);
  PutObject(7, "kruh");
  Mgr_->MemoryObjInfo("DATA", "lípa 7", TMapRectF{{1000.5, 2000.25}, {1001, 2003}});
  Mgr_->MemoryStreet("DATA", 42);
  Mgr_->MemoryEnd();

  EXPECT_EQ(ActionIds(), std::vector<std::int32_t>{1});
  ASSERT_TRUE(Acts()->Read(1, act));
  EXPECT_EQ(act.GroupName, "sázení");
  EXPECT_EQ(act.Lock, 0);
  EXPECT_EQ(act.DbCount, 3);
  EXPECT_EQ(act.GrfCount, 1);
  EXPECT_EQ(act.ObjectName, "lípa 7");
  EXPECT_EQ(act.GrfTableName, "Objekty");
  EXPECT_EQ(act.Street, 42);
  EXPECT_EQ(act.Rect.P1.Y, 1000500u);
  EXPECT_EQ(act.Rect.P1.X, 2000250u);
  EXPECT_EQ(act.Rect.P2.Y, 1001000u);
  EXPECT_EQ(act.Rect.P2.X, 2003000u);

  // Records come in order, by meaning: an insert has no record before, a deletion none after.
  const auto seen = Archived(1);
  ASSERT_EQ(seen.size(), 4u);
  struct TCase {
    const char* Table;
    int State;
    bool HasOld, HasNew, Grf;
    const char* NewHas;
  } cases[] = {{"Stromy", asCreate, false, true, false, "Šťovík Ášť"},
               {"Stromy", asEdit, true, true, false, "Lípa srdčitá"},
               {"Stromy", asDelete, true, false, false, ""},
               {"Objekty", asCreate, false, true, true, "<number>7</number>"}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].Id, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(seen[i].Table, cases[i].Table);
    EXPECT_EQ(seen[i].State, cases[i].State);
    EXPECT_EQ(!seen[i].Old.empty(), cases[i].HasOld);
    EXPECT_EQ(!seen[i].New.empty(), cases[i].HasNew);
    EXPECT_EQ(seen[i].Grf, cases[i].Grf);
    for (const std::string* text : {&seen[i].Old, &seen[i].New}) {
      if (text->empty()) continue;
      std::string error;
      EXPECT_TRUE(ReadArchivedRecord(*text, error)) << error;
      EXPECT_EQ(tablestest::XmllintComplaints(Utf8ToCp1250(*text)), "");
    }
    if (*cases[i].NewHas) {
      EXPECT_NE(Utf8ToCp1250(seen[i].New).find(cases[i].NewHas), std::string::npos) << seen[i].New;
    }
  }
  EXPECT_EQ(seen[3].Number, 7);
  EXPECT_NE(Utf8ToCp1250(seen[1].Old).find("<name>Lípa</name>"), std::string::npos);
  EXPECT_TRUE(Mgr_->CanUndo());
  EXPECT_EQ(Mgr_->UndoCaption(), "sázení");
}

TEST_F(ArchiveMgr, NothingIsWrittenWithoutAStepWithTheModuleOffOrWhenInactive) {
  struct TCase {
    const char* Name;
    bool ModuleOff;
    bool Inactive;
  } cases[] = {{"module off", true, false}, {"inactive", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Asc->DisabledModules.clear();
    if (c.ModuleOff) Asc->DisabledModules[AppModuleArchive] = true;
    if (c.Inactive) {
      Mgr_->Deactivate();
    } else {
      Mgr_->Activate();
    }
    Mgr_->MemoryBegin("kácení", "DATA");
    PutTree(1, "Bříza", 8);
    Mgr_->MemoryBegin("vnořená", "DATA");
    DropTree(1);
    Mgr_->MemoryEnd();
    Mgr_->MemoryEnd();
    EXPECT_EQ(Mgr_->Depth(), 0);
    EXPECT_FALSE(Mgr_->CanUndo());
  }
  // Outside a step, and with no record at all, a change is only logged.
  Asc->DisabledModules.clear();
  Mgr_->Activate();
  PutTree(2, "Jasan", 20);
  Mgr_->MemoryBegin("prázdná", "DATA");
  Mgr_->MemoryDb(Trees, TGrfIdt{}, nullptr, nullptr);
  Mgr_->MemoryEnd();
  EXPECT_TRUE(ActionIds().empty()) << "an empty step leaves no action";
  EXPECT_FALSE(Mgr_->CanUndo());
}

TEST_F(ArchiveMgr, BackToMarkWithdrawsExactlyTheRecordsSinceTheMark) {
  Mgr_->MemoryBegin("úprava", "DATA");
  PutTree(1, "Dub", 10);
  PutObject(1, "bod");
  Mgr_->MemoryMark();
  PutTree(2, "Buk", 11);
  PutObject(2, "čára");
  PutTree(3, "Habr", 12);
  Mgr_->MemoryBackToMark();
  // The caller restores its tables itself.
  DropTree(3);
  PutTree(4, "Javor", 9);
  Mgr_->MemoryEnd();
  const auto seen = Archived(1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Table, "Stromy");
  EXPECT_EQ(seen[1].Table, "Objekty");
  EXPECT_EQ(seen[2].State, asDelete);
  EXPECT_EQ(seen[3].State, asCreate);
  EXPECT_NE(Utf8ToCp1250(seen[3].New).find("Javor"), std::string::npos);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].Id, static_cast<std::int32_t>(i + 1));
  TArchiveActRec act;
  ASSERT_TRUE(Acts()->Read(1, act));
  EXPECT_EQ(act.DbCount, 3);
  EXPECT_EQ(act.GrfCount, 1);
}

TEST_F(ArchiveMgr, UndoAndRedoOfAMixedStepRestoreTheTablesRowForRow) {
  for (int i = 1; i <= 5; ++i) PutTree(i, "strom " + std::to_string(i), i * 1.5, i % 2 ? "poznámka" : "");
  PutObject(1, "bod");
  PutObject(2, "čára");
  const auto before = State();

  Mgr_->MemoryBegin("mix", "DATA");
  PutTree(6, "Ášť nový", 2.25, "dlouhá poznámka");
  PutTree(2, "Čárka", 7.75);
  DropTree(3);
  PutTree(3, "znovu", 1);  // a key deleted and created again in one step
  PutObject(2, "oblouk");
  PutObject(3, "plocha");
  std::vector<std::uint8_t> olds, news;
  {
    // Two rows replaced by three at once, one key shared.
    vizertest::TRec o(Trees, 2), n(Trees, 3);
    for (int i = 0; i < 2; ++i) {
      o.Set("Id", TjivValue(4 + i), i);
      Trees->ActivatePrimaryIndex();
      ASSERT_TRUE(Trees->RecordFind(o.At(i), true, 1));
      ASSERT_TRUE(Trees->RecordDelete());
    }
    for (int i = 0; i < 3; ++i) {
      n.Set("Id", TjivValue(i == 0 ? 5 : 6 + i), i);
      n.Set("Name", TjivValue("pole " + std::to_string(i)), i);
      ASSERT_TRUE(Trees->RecordAdd(n.At(i)));
    }
    Mgr_->MemoryDbArray(Trees, TGrfIdt{}, o.data(), 2, n.data(), 3);
  }
  Mgr_->MemoryEnd();
  const auto after = State();
  ASSERT_NE(before, after);

  ASSERT_TRUE(Mgr_->CanUndo());
  EXPECT_FALSE(Mgr_->CanRedo());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(Mgr_->CanRedo());
    EXPECT_EQ(Mgr_->RedoCaption(), "mix");
    ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
    EXPECT_EQ(State(), after);
    EXPECT_EQ(Mgr_->UndoCaption(), "mix");
  }
  // Each reversal is an action of its own, finished.
  const auto ids = ActionIds();
  ASSERT_EQ(ids.size(), 5u);
  TArchiveActRec act;
  ASSERT_TRUE(Acts()->Read(ids[1], act));
  EXPECT_EQ(act.GroupName, "Zpět: mix");
  EXPECT_EQ(act.Lock, 0);
  ASSERT_TRUE(Acts()->Read(ids[2], act));
  EXPECT_EQ(act.GroupName, "Znovu: mix");
  EXPECT_EQ(Archived(ids[1]).size(), Archived(ids[0]).size());
  // A new step after an undo drops what could be redone.
  ASSERT_TRUE(Mgr_->Undo());
  Mgr_->MemoryBegin("jiná", "DATA");
  PutTree(9, "Tis", 1);
  Mgr_->MemoryEnd();
  EXPECT_FALSE(Mgr_->CanRedo());
  EXPECT_EQ(Mgr_->UndoCaption(), "jiná");
}

TEST_F(ArchiveMgr, StepsUndoRedoAndTheHistoryOfANewStartCloseEveryTableTheyOpen) {
  test::TTestLog log("archive-close");
  for (int round = 0; round < 2; ++round) {
    Mgr_->MemoryBegin("sázení", "DATA");
    PutTree(10 + round, "Jasan", 4);
    PutObject(10 + round, "bod");
    Mgr_->MemoryEnd();
  }
  // A step that changed nothing, and one withdrawn to its mark.
  Mgr_->MemoryBegin("nic", "DATA");
  Mgr_->MemoryEnd();
  Mgr_->MemoryBegin("odvolaná", "DATA");
  Mgr_->MemoryMark();
  PutTree(20, "Buk", 2);
  Mgr_->MemoryBackToMark();
  Mgr_->MemoryEnd();
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  // A start of the program reads the user's history from the archive.
  Ref<TArchiveMgr> next = MakeRef<TArchiveMgr>();
  next->Activate();
  EXPECT_TRUE(next->CanUndo());
  next = nullptr;
  const std::string text = log.Text();
  EXPECT_EQ(text.find("neuzavřené"), std::string::npos) << text;
}

// A step of thousands of rows: the reversal is archived in batches and the rows go back through
// buffers reused from row to row, so rows of other fields follow one another (a note or none, a
// height or none, a name with markup) and the reversal's rows are compared with the step's.
TEST_F(ArchiveMgr, AStepOfThousandsOfRowsIsUndoneAndRedoneWithItsReversalArchivedRowForRow) {
  constexpr int rows = 2600;
  Trees->GetDatabase()->TransactionStart(false);
  for (int i = 1; i <= rows; ++i) PutTree(i, "Lípa " + std::to_string(i), i % 3 ? i * 0.5 : 0, i % 2 ? "stará" : "");
  Trees->GetDatabase()->TransactionCommit();
  const auto before = State();
  Trees->GetDatabase()->TransactionStart(false);
  Mgr_->MemoryBegin("velký krok", "DATA");
  for (int i = 1; i <= rows; ++i)
    if (i % 7 == 0)
      DropTree(i);
    else
      PutTree(i, i % 5 ? "Dub <" + std::to_string(i) + "> & spol." : "Buk", i * 0.25, i % 2 ? "" : "nová");
  for (int i = rows + 1; i <= rows + 40; ++i) PutTree(i, "Jasan", 1);
  Mgr_->MemoryEnd();
  Trees->GetDatabase()->TransactionCommit();
  const auto after = State();
  ASSERT_NE(before, after);

  // The undo holds the step's texts by reference and archives the reversal with the same texts:
  // every count it took is given back.
  const std::size_t live = JivRefLiveCount();
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(JivRefLiveCount(), live);
  EXPECT_EQ(State(), before);
  const auto ids = ActionIds();
  ASSERT_EQ(ids.size(), 2u);
  // The reversal holds the step's rows newest first, each with its texts swapped.
  const auto step = Archived(ids[0]), reversal = Archived(ids[1]);
  ASSERT_EQ(reversal.size(), step.size());
  for (std::size_t i = 0; i < step.size(); ++i) {
    const auto& s = step[step.size() - 1 - i];
    const auto& r = reversal[i];
    ASSERT_EQ(r.Old, s.New) << i;
    ASSERT_EQ(r.New, s.Old) << i;
    ASSERT_EQ(r.State, s.State == asCreate ? asDelete : s.State == asDelete ? asCreate : s.State) << i;
  }
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  EXPECT_EQ(State(), after);
}

// An edit may move a row to another key: undo finds the row by its key after the step, not by the
// key before, and a row that took the old key meanwhile is no reason to write over it.
TEST_F(ArchiveMgr, AnEditThatMovedTheKeyIsUndoneAndRedone) {
  PutTree(1, "Dub", 10, "starý");
  PutTree(2, "Buk", 11);
  const auto before = State();
  Mgr_->MemoryBegin("přečíslování", "DATA");
  {
    vizertest::TRec old(Trees), rec(Trees);
    old.Set("Id", TjivValue(1));
    Trees->ActivatePrimaryIndex();
    ASSERT_TRUE(Trees->RecordFind(old.data(), true, 1));
    Trees->RecordCopy(old.data(), rec.data(), true);
    rec.Set("Id", TjivValue(7));
    ASSERT_TRUE(Trees->RecordModify(rec.data(), true));
    Mgr_->MemoryDb(Trees, TGrfIdt{}, old.data(), rec.data());
  }
  PutTree(2, "Buk lesní", 12);  // and one that kept its key
  Mgr_->MemoryEnd();
  const auto after = State();
  ASSERT_NE(before, after);
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(State(), before);
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  EXPECT_EQ(State(), after);

  // Key 1 taken again outside the archive by a row equal to the one before the step: it is not the
  // row the step left (row 7 is), and row 7 cannot return to a taken key: undo refuses.
  PutTree(1, "Dub", 10, "starý");
  const auto taken = State();
  EXPECT_FALSE(Mgr_->Undo());
  EXPECT_EQ(State(), taken);
}

TEST_F(ArchiveMgr, UndoRefusesARecordChangedAfterTheStepAndChangesNothing) {
  PutTree(1, "Dub", 10);
  PutTree(2, "Buk", 11);
  Mgr_->MemoryBegin("úprava", "DATA");
  PutTree(1, "Dub letní", 12);
  PutTree(2, "Buk lesní", 13);
  PutTree(3, "Habr", 14);
  Mgr_->MemoryEnd();

  struct TCase {
    const char* Name;
    std::function<void()> Later;
    const char* Names;
  } cases[] = {
      {"changed", [&] { PutTree(1, "Dub zimní", 12); }, "Stromy: záznam [1] byl po této akci změněn"},
      {"deleted", [&] { DropTree(1); }, "Stromy: záznam [1] byl po této akci změněn"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Later();  // outside any step: not archived
    const auto state = State();
    const std::size_t live = JivRefLiveCount();
    EXPECT_FALSE(Mgr_->Undo());
    EXPECT_EQ(JivRefLiveCount(), live) << "the refused undo gave back the texts it held";
    EXPECT_NE(Mgr_->LastError().find(c.Names), std::string::npos) << Mgr_->LastError();
    // Records 3 and 2 were written back before record 1 refused: the transaction took them back.
    EXPECT_EQ(State(), state);
    EXPECT_TRUE(Mgr_->CanUndo());
    EXPECT_EQ(Mgr_->Depth(), 0);
  }
  EXPECT_EQ(ActionIds(), std::vector<std::int32_t>{1}) << "a refused undo archives nothing";
  // A record created again where the step had deleted it.
  Mgr_->MemoryBegin("kácení", "DATA");
  DropTree(2);
  Mgr_->MemoryEnd();
  PutTree(2, "Buk nový", 1);
  EXPECT_FALSE(Mgr_->Undo());
  EXPECT_NE(Mgr_->LastError().find("Stromy: záznam [2] byl po této akci znovu založen"), std::string::npos)
      << Mgr_->LastError();
}

TEST_F(ArchiveMgr, WithTheModuleSwitchedOffAfterAStepUndoRestoresButArchivesNothing) {
  PutTree(1, "Dub", 10);
  const auto before = State();
  Mgr_->MemoryBegin("úprava", "DATA");
  PutTree(1, "Dub letní", 12);
  Mgr_->MemoryEnd();
  Asc->DisabledModules[AppModuleArchive] = true;
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(Mgr_->CanRedo());
  EXPECT_EQ(ActionIds(), std::vector<std::int32_t>{1});
}

TEST_F(ArchiveMgr, TheUndoDepthKeepsTheNewestStepsAndTheApplicationMayStopAStep) {
  Mgr_->SetUndoDepth(2);
  for (int i = 1; i <= 3; ++i) {
    Mgr_->MemoryBegin("krok " + std::to_string(i), "DATA");
    PutTree(i, "strom", i);
    Mgr_->MemoryEnd();
  }
  std::vector<std::string> offered;
  Mgr_->OnAcceptArchiveAction = [&](const TArchiveActRec& a) {
    offered.push_back(a.GroupName);
    return a.GroupName != "krok 2";
  };
  EXPECT_EQ(Mgr_->UndoCaption(), "krok 3");
  EXPECT_TRUE(Mgr_->Undo());
  EXPECT_EQ(Mgr_->UndoCaption(), "krok 2");
  EXPECT_FALSE(Mgr_->Undo());
  EXPECT_EQ(offered, (std::vector<std::string>{"krok 3", "krok 2"}));
  EXPECT_EQ(Rows(Trees).size(), 2u);
  Mgr_->OnAcceptArchiveAction = nullptr;
  EXPECT_TRUE(Mgr_->Undo());
  EXPECT_FALSE(Mgr_->CanUndo()) << "step 1 lies beyond the depth";
  EXPECT_EQ(Rows(Trees).size(), 1u);

  // A new start finds the user's steps again as they stood, up to its own depth: step 1 (beyond
  // the old depth) can be undone, steps 2 and 3 wait to be redone.
  auto again = MakeRef<TArchiveMgr>();
  again->SetUndoDepth(3);
  Registry->SetArchive(again);
  again->Activate();
  EXPECT_EQ(again->UndoCaption(), "krok 1");
  EXPECT_EQ(again->RedoCaption(), "krok 2");
  ASSERT_TRUE(again->Redo()) << again->LastError();
  EXPECT_EQ(Rows(Trees).size(), 2u);
  EXPECT_EQ(again->RedoCaption(), "krok 3");
  Registry->SetArchive(Mgr_);
}

struct TXmlCase {
  const char* Name;
  const char* Text;
  const char* Error;  // empty: accepted
};

TEST(ArchivedRecordXml, OnlyARecordOfLeafFieldsIsAccepted) {
  const TXmlCase cases[] = {
      {"record", "<record><id>1</id><name>Lípa</name><note code=\"3to4\">AAAA</note></record>", ""},
      {"empty record", "<record/>", ""},
      {"other root", "<Record><id>1</id></Record>", "není záznam"},
      {"nested", "<record><id><x>1</x></id></record>", "není hodnota"},
      {"twice", "<record><id>1</id><id>2</id></record>", "vícekrát"},
      {"coding", "<record><id code=\"rot13\">1</id></record>", "neznámé kódování"},
      {"not xml", "strom", "není záznam"},
      {"nothing", "", ""},
  };
  for (const TXmlCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const std::string text = *c.Text ? std::string("<?xml version=\"1.0\"?>") + c.Text : std::string();
    const Ref<IXmlDocument> doc = ReadArchivedRecord(Cp1250ToUtf8(text), error);
    if (*c.Error) {
      EXPECT_FALSE(doc);
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    } else if (std::string(c.Name) != "nothing") {
      EXPECT_TRUE(doc) << error;
    } else {
      EXPECT_FALSE(doc);
    }
  }
}

// Those who keep data derived from the rows learn of each committed undo and redo, with the rows
// it changed and when the rows stand as the replay left them; a refused undo tells nobody.
TEST_F(ArchiveMgr, ListenersLearnTheRowsOfEveryCommittedUndoAndRedoOnly) {
  PutTree(1, "Dub", 10);
  Mgr_->MemoryBegin("výsadba", "DATA");
  PutTree(1, "Dub letní", 12);
  PutObject(7, "kruh");
  Mgr_->MemoryEnd();

  std::vector<std::vector<std::string>> told;  // per call: "table:number" of each row
  std::vector<std::vector<std::string>> stateSeen;
  const int key = AddArchiveReplayListener([&](const std::vector<TArchiveReplayedRow>& Replayed) {
    std::vector<std::string> rows;
    for (const TArchiveReplayedRow& r : Replayed)
      rows.push_back(r.Database + "." + r.TableName + ":" + std::to_string(r.Idt.Number));
    std::sort(rows.begin(), rows.end());
    told.push_back(rows);
    stateSeen.push_back(Rows(Objects));
  });
  const int other = AddArchiveReplayListener([](const std::vector<TArchiveReplayedRow>&) {
    throw Exception("posluchač selhal");
  });
  ASSERT_NE(key, other);

  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  const std::vector<std::string> rows{"DATA.Objekty:7", "DATA.Stromy:0"};
  ASSERT_EQ(told.size(), 1u) << "a listener that throws stops no other";
  EXPECT_EQ(told[0], rows);
  EXPECT_TRUE(stateSeen[0].empty()) << "told once the object's creation was taken back";
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], rows);
  EXPECT_EQ(stateSeen[1].size(), 1u);

  // Refused: the tree changed after the step.
  PutTree(1, "Dub zimní", 12);
  EXPECT_FALSE(Mgr_->Undo());
  EXPECT_EQ(told.size(), 2u);

  RemoveArchiveReplayListener(key);
  RemoveArchiveReplayListener(other);
  Mgr_->MemoryBegin("úprava", "DATA");
  PutObject(7, "čtverec");
  Mgr_->MemoryEnd();
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(told.size(), 2u) << "a removed listener is not told";
}

}  // namespace
}  // namespace korvi
