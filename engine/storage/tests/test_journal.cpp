#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "engine/storage/tests/BufferManagerTestAccess.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string ReadRawJournal(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteRaw(const std::string& aPath, const std::string& aBytes) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc) << aBytes;
}

void Overwrite(const std::string& aPath, std::int64_t aOffset, const std::string& aBytes) {
  std::fstream f(aPath, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(aOffset);
  f << aBytes;
}

TnxErrorCode CodeOfJournal(const std::function<void()>& f, std::string* aMessage = nullptr) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.what();
    return e.ErrorCode();
  }
  return 0;
}

// A table of ten blocks (block n filled with 'a' + n from offset 16).
void MakeTable(TTestDatabase& aDb, TTestTable& aTable, const TTableOptions& aOptions = {}) {
  aTable.Create(aOptions);
  auto t = aDb.Begin(false);
  auto ha = aTable.Main->HeaderAccess(t.get(), true);
  for (int i = 1; i <= 10; ++i) {
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(t.get(), 0, h.Method);
    std::memset(h.Block + 16, 'a' + i, 200);
  }
  ha.reset();
  t->Commit();
}

// Changes blocks 7 and 9 and adds a block (which changes block 0) in aTrans.
void ChangeBlocks(TTestTable& aTable, TnxBaseTransaction* aTrans) {
  for (TnxBlockNumber n : {7u, 9u}) {
    TnxBlockHold h;
    h.Block = aTable.Main->GetBlock(aTrans, n, 0, true, h.Method);
    std::memset(h.Block + 16, 'X', 200);
  }
  auto ha = aTable.Main->HeaderAccess(aTrans, true);
  TnxBlockHold h;
  h.Block = ha->GetNewBlock(aTrans, 0, h.Method);
  std::memset(h.Block + 16, 'N', 200);
}

// A journal's hash over its records as its header gives them (every byte after the header).
void Reseal(std::string& aJournal) {
  auto* u = reinterpret_cast<std::uint8_t*>(aJournal.data());
  TnxJournalHash h;
  h.Add(u + nxJournalCheckedHeaderSize, aJournal.size() - nxJournalCheckedHeaderSize);
  nxPutInt64(u + 12, static_cast<std::int64_t>(aJournal.size() - nxJournalCheckedHeaderSize));
  nxPutInt64(u + 20, static_cast<std::int64_t>(h.Digest()));
}

// The journal as one written before the hash: a 12-byte header, the records right behind it.
std::string WithoutHash(std::string aJournal) {
  auto* u = reinterpret_cast<std::uint8_t*>(aJournal.data());
  nxPutCardinal(u + 8, nxGetCardinal(u + 8) & ~nxJournalChecked);
  aJournal.erase(nxJournalHeaderSize, nxJournalCheckedHeaderSize - nxJournalHeaderSize);
  return aJournal;
}

// Writes the journal of aTrans's changes as a commit would, and leaves it on disk.
void LeaveJournal(TnxBaseTransaction* aTrans, std::unique_ptr<TnxBaseJournalEngine> aJournal) {
  TnxBufferManagerLock g(aTrans->TransBufferManager());
  aJournal->PrepareJournal();
  for (TnxReadOnlyBlock* b = TnxBufferManagerTestAccess::FirstImageOfTransaction(*aTrans); b; b = TnxBufferManagerTestAccess::NextImageOfTransaction(*b)) aJournal->AddBlock(aTrans, b);
  aJournal->FinalizeJournal();
  aJournal->SetKeepFile(true);
}

}  // namespace

TEST(Journal, AFolderWithoutJournalsRecoversNothing) {
  TTempFolder dir;
  EXPECT_EQ(CodeOfJournal([&] { nxJournalEngineClass()->Check("db", dir.Path); }), 0u);
  EXPECT_TRUE(nxLastJournalRecovery().Applied.empty());
  EXPECT_EQ(CodeOfJournal([&] { nxJournalEngineClass()->Check("db", dir.Path + "/none"); }), DBIERR_INVALIDALIASPATH);
  EXPECT_STREQ(nxJournalEngineClass()->Name, "Tnx1xRollbackJournalEngine");
  EXPECT_NE(nxFindJournalEngineClass("tnx1xcommitjournalengine"), nullptr);
}

TEST(Journal, ARollbackJournalPutsBackTheCommittedImages) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string journal = dir.File("17.n$2");
  std::string before;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    t.Close();
    before = ReadRawJournal(table);
    ASSERT_EQ(t.Open(), 0u);
    auto tr = db.Begin(false);
    ChangeBlocks(t, tr.get());
    LeaveJournal(tr.get(), nxJournalEngineClass()->Create(journal));
    tr->Rollback();
  }
  // The journal: a complete header, then a before image per changed block; the new block's
  // record says it has no data; the end record closes it.
  std::string j = ReadRawJournal(journal);
  auto u = [&](std::size_t o) { return reinterpret_cast<const std::uint8_t*>(j.data()) + o; };
  ASSERT_EQ(j.substr(0, 4), "NXJH");
  EXPECT_EQ(nxGetCardinal(u(4)), 0xFFFFFFFFu);
  EXPECT_EQ(nxGetCardinal(u(8)), 2u | nxJournalChecked);
  EXPECT_EQ(std::uint64_t(nxGetInt64(u(12))), j.size() - 28);
  std::set<std::uint32_t> images, empty;
  std::size_t pos = 28;
  while (pos < j.size() && j.substr(pos, 4) != "NXJE") {
    ASSERT_EQ(j.substr(pos, 4), "NXJR");
    EXPECT_EQ(*u(pos + 9), 255);
    EXPECT_EQ(j.substr(pos + 13, *u(pos + 12)), std::filesystem::canonical(table).string());
    bool noData = *u(pos + 10) == 1;
    (noData ? empty : images).insert(nxGetCardinal(u(pos + 4)));
    pos += 268 + (noData ? 0 : 4096);
  }
  ASSERT_EQ(j.substr(pos, 4), "NXJE");
  EXPECT_EQ(pos + 268, j.size());
  EXPECT_EQ(images, (std::set<std::uint32_t>{0, 7, 9}));
  EXPECT_EQ(empty, (std::set<std::uint32_t>{11}));
  // A commit that died half-way: some of its blocks reached the file. A journal written before
  // the hash (12-byte header) repairs it the same way.
  for (bool withoutHash : {false, true}) {
    WriteRaw(journal, withoutHash ? WithoutHash(j) : j);
    Overwrite(table, 0, std::string(100, 'Z'));
    Overwrite(table, 7 * 4096, std::string(4096, 'Z'));
    Overwrite(table, 11 * 4096, std::string(4096, 'Z'));
    EXPECT_FALSE(CheckTableStructure(table).Ok());
    TTestDatabase db(dir.Path);
    EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u) << withoutHash;
    EXPECT_FALSE(std::filesystem::exists(journal));
    std::string after = ReadRawJournal(table);
    EXPECT_EQ(after.substr(0, before.size()), before) << withoutHash;
    // Block 11, new in the commit, lies beyond the restored block count.
    EXPECT_EQ(nxGetCardinal(reinterpret_cast<const std::uint8_t*>(after.data()) + 32), 11u);
  }
}

// One sync forces a journal's records and its complete flag to disk, in no order: a power cut
// in it may leave the flag without the records. The hash tells such a journal from a whole one;
// its commit had touched no table file, so recovery discards it and writes nothing.
TEST(Journal, ACompleteFlagWhoseRecordsDidNotAllReachTheDiskIsDiscarded) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string journal = dir.File("21.n$2");
  std::string earlier, later;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    for (std::string* out : {&earlier, &later}) {
      auto tr = db.Begin(false);
      ChangeBlocks(t, tr.get());
      if (out == &later) {
        // Another before image of block 9 in the later journal, the same record sizes.
        TnxBlockHold h;
        h.Block = t.Main->GetBlock(tr.get(), 9, 0, true, h.Method);
        h.Release();
      }
      LeaveJournal(tr.get(), nxJournalEngineClass()->Create(journal));
      tr->Rollback();
      *out = ReadRawJournal(journal);
      std::filesystem::remove(journal);
      if (out == &earlier) {
        auto c = db.Begin(false);
        TnxBlockHold h;
        h.Block = t.Main->GetBlock(c.get(), 9, 0, true, h.Method);
        std::memset(h.Block + 16, 'L', 200);
        h.Release();
        c->Commit();
      }
    }
  }
  ASSERT_EQ(earlier.size(), later.size());
  ASSERT_NE(earlier, later);
  struct Case {
    const char* What;
    std::string Journal;
  } cases[] = {
      {"one byte of a record", later},
      {"the records of the commit before", later.substr(0, 28) + earlier.substr(28)},
      {"records cut short", later.substr(0, later.size() - 100)},
      {"no records at all", later.substr(0, 28)},
      // A new journal whose first header never reached the disk, and of whose last header only
      // the first bytes did: the complete flag without the type's high byte (or the type at all)
      // reads as a journal of the old form, whose records would begin at byte 12.
      {"a torn header over zeros, 9 bytes of it", later.substr(0, 9) + std::string(19, '\0') + later.substr(28)},
      {"a torn header over zeros, 8 bytes of it", later.substr(0, 8) + std::string(20, '\0') + later.substr(28)},
  };
  cases[0].Journal[28 + 268 + 100] ^= 1;
  for (const Case& c : cases) {
    WriteRaw(journal, c.Journal);
    std::string before = ReadRawJournal(table);
    TTestDatabase db(dir.Path);
    EXPECT_EQ(nxLastJournalRecovery().Discarded, std::vector<std::string>{journal}) << c.What;
    EXPECT_TRUE(nxLastJournalRecovery().Applied.empty()) << c.What;
    EXPECT_FALSE(std::filesystem::exists(journal)) << c.What;
    EXPECT_EQ(ReadRawJournal(table), before) << c.What;
  }
  // The whole journal is applied.
  WriteRaw(journal, later);
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied, std::vector<std::string>{journal});
}

// The hash does not depend on how its bytes are cut into pieces (a commit writes its records in
// pieces of its own, recovery reads them in others), and a single changed bit changes it.
TEST(Journal, TheRecordsHashIsThatOfTheBytesAlone) {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> data(20000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::size_t size : {0u, 1u, 7u, 31u, 32u, 33u, 100u, 20000u}) {
    TnxJournalHash whole;
    whole.Add(data.data(), size);
    for (int round = 0; round < 20; ++round) {
      TnxJournalHash cut;
      for (std::size_t pos = 0; pos < size;) {
        std::size_t n = std::min<std::size_t>(size - pos, rng() % 70);
        cut.Add(data.data() + pos, n);
        pos += n;
      }
      ASSERT_EQ(cut.Digest(), whole.Digest()) << size;
      ASSERT_EQ(cut.Bytes(), size);
    }
    if (size == 0) continue;
    std::set<std::uint64_t> seen{whole.Digest()};
    for (std::size_t bit = 0; bit < std::min<std::size_t>(size * 8, 512); ++bit) {
      std::vector<std::uint8_t> other(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
      other[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      TnxJournalHash h;
      h.Add(other.data(), other.size());
      EXPECT_TRUE(seen.insert(h.Digest()).second) << size << " bit " << bit;
    }
  }
}

// A journal left by an interrupted commit is what repairs its table file. A new commit that comes
// to the same name (recovery was not run) must refuse and leave it exactly as it is, also when the
// name is a link; recovery then applies it.
TEST(Journal, ALeftoverJournalIsNeverOverwritten) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string before, journal;
  std::uint64_t number = 0;
  {
    TTestDatabase db(dir.Path);
    // The ordinary way, which prepares a journal of its own name before anything is committed.
    db.GroupCommits = false;
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    number = db.JournalNumber + 1;  // the name the next fail-safe commit takes
    journal = dir.File(std::to_string(number) + ".n$2");
    before = ReadRawJournal(table);
    auto tr = db.Begin(false);
    ChangeBlocks(t, tr.get());
    LeaveJournal(tr.get(), nxJournalEngineClass()->Create(journal));
    tr->Rollback();
  }
  // The interrupted commit had begun to write its table file.
  Overwrite(table, 7 * 4096 + 16, std::string(200, 'X'));
  const std::string planted = ReadRawJournal(journal);
  {
    TTestDatabase db(dir.Path, false);
    // Refused before anything is committed (a group would find the name taken only at its
    // flush, with the table file already grown for the commit's new blocks).
    db.GroupCommits = false;
    ASSERT_EQ(db.JournalNumber + 1, number);
    TTestTable t(db, "j.nx1");
    ASSERT_EQ(t.Open(), 0u);
    auto tr = db.Begin(true);
    t.WriteText(tr.get(), "S", "a commit that must wait for recovery");
    std::string msg;
    EXPECT_EQ(CodeOfJournal([&] { tr->Commit(); }, &msg), DBIERR_WRITEERR);
    EXPECT_NE(msg.find("must be recovered"), std::string::npos) << msg;
    EXPECT_NE(msg.find(journal), std::string::npos) << msg;
    tr->Rollback();
    EXPECT_EQ(ReadRawJournal(journal), planted);
  }
  // A link in the journal's place is refused as well, and what it points to stays untouched.
  std::string aside = dir.File("aside");
  WriteRaw(aside, "not a journal");
  std::string linked = dir.File(std::to_string(number + 1) + ".n$2");
  ASSERT_EQ(::symlink(aside.c_str(), linked.c_str()), 0);
  {
    auto j = nxJournalEngineClass()->Create(linked);
    EXPECT_EQ(CodeOfJournal([&] { j->PrepareJournal(); }), DBIERR_WRITEERR);
  }
  EXPECT_EQ(ReadRawJournal(aside), "not a journal");
  ::unlink(linked.c_str());
  // Recovery applies the planted journal: the table is back as it was before that commit.
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied, std::vector<std::string>{journal});
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(ReadRawJournal(table), before);
}

TEST(Journal, AnIncompleteJournalIsDeletedAndNothingIsTouched) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string journal = dir.File("3.n$2");
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    auto tr = db.Begin(false);
    ChangeBlocks(t, tr.get());
    LeaveJournal(tr.get(), nxJournalEngineClass()->Create(journal));
    tr->Rollback();
  }
  Overwrite(journal, 4, std::string(4, '\0'));  // not marked complete
  std::string before = ReadRawJournal(table);
  Overwrite(table, 7 * 4096 + 16, "changed by a commit that never finished its journal");
  std::string changed = ReadRawJournal(table);
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Discarded.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(ReadRawJournal(table), changed);
  // A journal cut short while it was made is gone too.
  WriteRaw(dir.File("4.n$2"), "NXJ");
  TTestDatabase db2(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Discarded.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("4.n$2")));
}

// An ended journal waits, its flag zeroed on disk, for the next commit of the folder, which writes
// over it. Recovery leaves a journal that an engine holds open alone, and never applies what an
// earlier, longer commit left behind the end record.
TEST(Journal, AnEndedJournalServesTheNextCommitAndItsOldRecordsStayUnapplied) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string idle;
  std::string committed;
  {
    TTestDatabase db(dir.Path);
    // Idle journals are the ordinary way's (a group's journal is appended to instead).
    db.GroupCommits = false;
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    // A long commit: every block changes.
    auto big = db.Begin(true);
    for (TnxBlockNumber n = 1; n <= 10; ++n) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(big.get(), n, 0, true, h.Method);
      std::memset(h.Block + 16, 'B', 200);
    }
    big->Commit();
    std::vector<std::string> files = JournalFiles(dir.Path);
    ASSERT_EQ(files.size(), 1u);
    idle = files[0];
    EXPECT_TRUE(CompleteJournals(dir.Path).empty());
    std::uint64_t idleSize = std::filesystem::file_size(idle);
    EXPECT_GT(idleSize, 10u * 4096u);
    // Another engine's recovery of the folder leaves it alone.
    {
      TTestDatabase other(dir.Path);
      EXPECT_EQ(nxLastJournalRecovery().Live, std::vector<std::string>{idle});
      EXPECT_TRUE(nxLastJournalRecovery().Discarded.empty());
    }
    ASSERT_TRUE(std::filesystem::exists(idle));
    // The next commit takes it and is interrupted once its journal is complete.
    auto small = db.Begin(false);
    {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(small.get(), 2, 0, true, h.Method);
      std::memset(h.Block + 16, 'S', 200);
    }
    LeaveJournal(small.get(), nxJournalEngineClass()->Create(dir.File("999.n$2")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("999.n$2")));
    EXPECT_EQ(CompleteJournals(dir.Path), std::vector<std::string>{idle});
    EXPECT_EQ(std::filesystem::file_size(idle), idleSize) << "the long commit's records are still behind";
    small->Rollback();
    t.Close();
    committed = ReadRawJournal(table);
  }
  // Half of the interrupted commit reached the file.
  Overwrite(table, 2 * 4096 + 16, std::string(200, 'S'));
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied, std::vector<std::string>{idle});
  EXPECT_EQ(ReadRawJournal(table), committed) << "only the interrupted commit is taken back";
  EXPECT_EQ(ReadRawJournal(table)[5 * 4096 + 16], 'B');
}

// An idle journal serves the next commit only while its name still leads to it: one whose name
// another file took meanwhile is given up, and the other file is left as it is.
TEST(Journal, AnIdleJournalWhoseNameWasTakenIsGivenUp) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  // Idle journals are the ordinary way's (a group's journal is appended to instead).
  db.GroupCommits = false;
  TTestTable t(db, "j.nx1");
  MakeTable(db, t);
  auto change = [&](char aFill) {
    auto tr = db.Begin(true);
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), 3, 0, true, h.Method);
    std::memset(h.Block + 16, aFill, 200);
    h.Release();
    tr->Commit();
  };
  change('1');
  std::vector<std::string> first = JournalFiles(dir.Path);
  ASSERT_EQ(first.size(), 1u);
  change('2');
  EXPECT_EQ(JournalFiles(dir.Path), first) << "the idle journal serves the next commit";
  // Another file takes the name (made beside it and moved over it).
  WriteRaw(dir.File("other"), std::string(300, 'q'));
  std::filesystem::rename(dir.File("other"), first[0]);
  change('3');
  EXPECT_EQ(ReadRawJournal(first[0]), std::string(300, 'q'));
  std::vector<std::string> now = JournalFiles(dir.Path);
  EXPECT_EQ(now.size(), 2u);
  EXPECT_TRUE(CompleteJournals(dir.Path).empty());
}

// A journal above the bound of the idle ones waits idle all the same, one a folder and type, so
// that the next large commit writes over space the file system holds already; a second one that
// ends while the first waits goes, as does one above the second bound.
TEST(Journal, ALargeJournalWaitsIdleAloneInItsFolder) {
  struct TBounds {
    std::int64_t Any = nxIdleJournalMaxBytes(), One = nxLargeIdleJournalMaxBytes();
    ~TBounds() { nxSetIdleJournalMaxBytes(Any, One); }
  } restore;
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  // Idle journals are the ordinary way's (a group's journal is appended to instead).
  db.GroupCommits = false;
  TTestTable t(db, "j.nx1");
  MakeTable(db, t);
  TTestTable k(db, "k.nx1");
  MakeTable(db, k);
  // Every block of the table changed: eleven before images of 4 KiB.
  auto changeAll = [](TTestTable& aTable, TnxBaseTransaction* aTrans, char aFill) {
    for (TnxBlockNumber n = 1; n <= 10; ++n) {
      TnxBlockHold h;
      h.Block = aTable.Main->GetBlock(aTrans, n, 0, true, h.Method);
      std::memset(h.Block + 16, aFill, 200);
    }
  };
  auto commitAll = [&](TTestTable& aTable, char aFill) {
    auto tr = db.Begin(true);
    changeAll(aTable, tr.get(), aFill);
    tr->Commit();
  };
  nxSetIdleJournalMaxBytes(16 << 10, 1 << 20);
  commitAll(t, 'B');
  std::vector<std::string> files = JournalFiles(dir.Path);
  ASSERT_EQ(files.size(), 1u) << "the large journal waits idle";
  const std::uint64_t large = std::filesystem::file_size(files[0]);
  EXPECT_GT(large, std::uint64_t(16 << 10));
  commitAll(k, 'C');
  EXPECT_EQ(JournalFiles(dir.Path), files) << "the next large commit writes over it";
  EXPECT_EQ(std::filesystem::file_size(files[0]), large);
  EXPECT_TRUE(CompleteJournals(dir.Path).empty());

  // Two large commits at once: the first holds the idle journal while the second makes its own.
  auto first = db.Begin(true);
  changeAll(t, first.get(), 'D');
  db.BufMgr.JournalTransaction(first.get());
  commitAll(k, 'E');
  EXPECT_EQ(JournalFiles(dir.Path).size(), 2u);
  first->Commit();
  EXPECT_EQ(JournalFiles(dir.Path).size(), 1u) << "a folder keeps one large idle journal";

  // Beyond the second bound the journal keeps no disk space while idle.
  nxReleaseIdleJournals(&db.BufMgr);
  EXPECT_TRUE(JournalFiles(dir.Path).empty());
  nxSetIdleJournalMaxBytes(16 << 10, 32 << 10);
  commitAll(t, 'F');
  EXPECT_TRUE(JournalFiles(dir.Path).empty());

  // What the commits left reads back after a reopen.
  t.Close();
  k.Close();
  ASSERT_EQ(t.Open(), 0u);
  ASSERT_EQ(k.Open(), 0u);
  auto tr = db.Begin(false);
  for (TnxBlockNumber n = 1; n <= 10; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, false, h.Method);
    EXPECT_EQ(h.Block[16], 'F') << n;
    TnxBlockHold g;
    g.Block = k.Main->GetBlock(tr.get(), n, 0, false, g.Method);
    EXPECT_EQ(g.Block[16], 'E') << n;
  }
  tr->Rollback();
}

TEST(Journal, ForeignFilesAreLeftAndTheNextJournalIsStillApplied) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string before;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    t.Close();
    before = ReadRawJournal(table);
    ASSERT_EQ(t.Open(), 0u);
    auto tr = db.Begin(false);
    ChangeBlocks(t, tr.get());
    LeaveJournal(tr.get(), nxJournalEngineClass()->Create(dir.File("1.n$2")));
    tr->Rollback();
  }
  WriteRaw(dir.File("2.n$2"), std::string(300, 'q'));
  Overwrite(table, 9 * 4096, std::string(4096, 'Z'));
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Skipped.size(), 1u);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.File("2.n$2")));
  EXPECT_EQ(ReadRawJournal(table).substr(0, before.size()), before);
}

TEST(Journal, AJournalThatCannotBeAppliedStaysAndTheFolderIsRefused) {
  TTempFolder dir;
  std::string table = dir.File("j.nx1");
  std::string other = dir.File("k.nx1");
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "j.nx1");
    MakeTable(db, t);
    TTestTable k(db, "k.nx1");
    MakeTable(db, k);
    auto tr = db.Begin(false);
    ChangeBlocks(t, tr.get());
    LeaveJournal(tr.get(), nxJournalEngineClass()->Create(dir.File("5.n$2")));
    tr->Rollback();
    auto tr2 = db.Begin(false);
    ChangeBlocks(k, tr2.get());
    LeaveJournal(tr2.get(), nxJournalEngineClass()->Create(dir.File("6.n$2")));
    tr2->Rollback();
  }
  std::string kBefore = ReadRawJournal(other);
  Overwrite(other, 7 * 4096, std::string(4096, 'Z'));
  std::filesystem::remove(table);
  std::string msg;
  EXPECT_EQ(CodeOfJournal([&] { TTestDatabase db(dir.Path); }, &msg), DBIERR_FILECORRUPT);
  EXPECT_NE(msg.find("cannot be opened"), std::string::npos) << msg;
  EXPECT_NE(msg.find("is missing"), std::string::npos) << msg;
  EXPECT_TRUE(std::filesystem::exists(dir.File("5.n$2")));
  // The other journal was applied all the same.
  EXPECT_FALSE(std::filesystem::exists(dir.File("6.n$2")));
  EXPECT_EQ(ReadRawJournal(other).substr(0, kBefore.size()), kBefore);
}

TEST(Journal, RecoveryWritesOnlyIntoTheFolderAndWithTheFilesBlockSize) {
  struct Case {
    const char* What;
    std::function<void(std::string& aJournal, std::size_t aRecords, const std::string& aTable)> Damage;
    const char* Expected;
  } cases[] = {
      {"a table of another folder",
       [](std::string& j, std::size_t s, const std::string&) {
         std::string name = "/tmp/elsewhere.nx1";
         j[s + 12] = static_cast<char>(name.size());
         j.replace(s + 13, name.size(), name);
       },
       "not a file of the database's folder"},
      {"a relative name",
       [](std::string& j, std::size_t s, const std::string&) {
         j[s + 12] = 5;
         j.replace(s + 13, 5, "j.nx1");
       },
       "not a file of the database's folder"},
      {"another block size",
       [](std::string&, std::size_t, const std::string& aTable) { Overwrite(aTable, 16, std::string(1, '\x01')); },
       "whose blocks have 8192 bytes"},
      {"a cut record", [](std::string& j, std::size_t, const std::string&) { j.resize(j.size() - 10); },
       "Could not read exact number"},
      {"a damaged record", [](std::string& j, std::size_t s, const std::string&) { j[s + 9] = 7; }, "is damaged"},
      {"a block beyond the file",
       [](std::string& j, std::size_t s, const std::string&) {
         nxPutCardinal(reinterpret_cast<std::uint8_t*>(&j[s + 4]), 9999);
       },
       "lies outside its table file"},
  };
  // Journals with the hash (whose hash matches what they hold) and journals written before it.
  for (bool withoutHash : {false, true})
  for (const Case& c : cases) {
    TTempFolder dir;
    std::string table = dir.File("j.nx1");
    std::string journal = dir.File("8.n$2");
    {
      TTestDatabase db(dir.Path);
      TTestTable t(db, "j.nx1");
      MakeTable(db, t);
      auto tr = db.Begin(false);
      ChangeBlocks(t, tr.get());
      LeaveJournal(tr.get(), nxJournalEngineClass()->Create(journal));
      tr->Rollback();
    }
    std::string j = ReadRawJournal(journal);
    if (withoutHash) j = WithoutHash(j);
    c.Damage(j, withoutHash ? nxJournalHeaderSize : nxJournalCheckedHeaderSize, table);
    if (!withoutHash) Reseal(j);
    WriteRaw(journal, j);
    std::string before = ReadRawJournal(table);
    std::string msg;
    EXPECT_EQ(CodeOfJournal([&] { TTestDatabase db(dir.Path); }, &msg) != 0, true) << c.What << withoutHash;
    EXPECT_NE(msg.find(c.Expected), std::string::npos) << c.What << withoutHash << ": " << msg;
    EXPECT_TRUE(std::filesystem::exists(journal)) << c.What;
    EXPECT_EQ(ReadRawJournal(table), before) << c.What;  // checked before anything was written
  }
}

TEST(Journal, TheJournalOfAnEncryptedTableHoldsNoPlainBytes) {
  TTempFolder dir;
  std::string journal = dir.File("9.n$2");
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "e.nx1");
    t.Create(o);
    auto tr = db.Begin();
    t.WriteText(tr.get(), "Plain", std::string(3000, 'P') + "readable words in the clear");
    tr->Commit();
    auto tr2 = db.Begin(false);
    t.WriteText(tr2.get(), "Plain", std::string(3000, 'Q') + "more readable words in the clear");
    LeaveJournal(tr2.get(), std::make_unique<Tnx1xJournalEngine>(journal));  // both images
    tr2->Rollback();
  }
  std::string j = ReadRawJournal(journal);
  EXPECT_EQ(j.find("readable words"), std::string::npos);
  EXPECT_EQ(j.find("PPPPPPPP"), std::string::npos);
  EXPECT_EQ(j.find("NXSH"), std::string::npos);
  // A type 0 journal rolls back when the setting names the rollback journal; the file decodes.
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  TTestTable t(db, "e.nx1");
  ASSERT_EQ(t.Open(o), 0u);
  EXPECT_EQ(t.ReadText(nullptr, "Plain"), std::string(3000, 'P') + "readable words in the clear");
}

// A before image is taken from the table file as it stands only where the file holds the
// committed bytes: there it decodes to the cached bytes; a block queued and not yet written, a new
// block and block 0 (coded with the table's checksum) are refused and taken from the cache.
TEST(Journal, BeforeImagesComeFromTheFileOnlyWhereItHoldsTheCommittedBytes) {
  TTempFolder dir;
  TTableOptions o;
  o.EncryptionEngine = "Qeld";
  TTestDatabase db(dir.Path);
  TTestTable t(db, "r.nx1");
  t.Create(o);
  auto tr = db.Begin();
  t.WriteText(tr.get(), "Plain", std::string(3000, 'P') + "readable words in the clear");
  tr->Commit();
  TnxBaseFile* f = t.File.get();
  const std::uint32_t size = f->BlockSizeBytes();
  ASSERT_GE(f->PhysicalBlockCount(), 2);
  TnxBufferManagerLock g(&db.BufMgr);
  TnxReadOnlyBlock* b = db.BufMgr.FindImage(f, 1);
  if (!b) b = db.BufMgr.CreateImage(f, 1, false);
  ASSERT_NE(b, nullptr);
  const PnxBlock cached = b->CommittedBytes();
  const std::vector<std::uint8_t> plain(cached, cached + size);
  std::vector<std::uint8_t> stored(size, 0xAB);
  ASSERT_TRUE(b->ReadCommittedAsStored(stored.data(), size));
  EXPECT_NE(stored, plain);  // coded
  std::vector<std::uint8_t> cookie;
  f->EncryptionEngine()->DecodeBlockEx(stored.data(), size, 1, cookie);
  // The block's bytes; the cipher's tail (its vector and check) is the coded form's own.
  const std::uint32_t usable = f->UsableBlockBytes();
  ASSERT_GT(usable, 0u);
  ASSERT_LT(usable, size);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + usable, stored.begin()));
  // A wrong size is no block of the file.
  EXPECT_FALSE(b->ReadCommittedAsStored(stored.data(), size / 2));
  const std::vector<std::uint8_t> untouched(size, 0xCD);
  std::vector<std::uint8_t> out = untouched;
  b->SetUnwritten(true);
  EXPECT_FALSE(b->ReadCommittedAsStored(out.data(), size));
  b->SetUnwritten(false);
  EXPECT_EQ(out, untouched);
  TnxReadOnlyBlock* zero = db.BufMgr.FindImage(f, 0);
  if (!zero) zero = db.BufMgr.CreateImage(f, 0, false);
  EXPECT_FALSE(zero->ReadCommittedAsStored(out.data(), size));
  const auto past = static_cast<TnxBlockNumber>(f->PhysicalBlockCount() + 5);
  TnxReadOnlyBlock* fresh = db.BufMgr.CreateImage(f, past, true);
  EXPECT_FALSE(fresh->ReadCommittedAsStored(out.data(), size));
  db.BufMgr.DestroyImage(fresh);
  EXPECT_EQ(out, untouched);
}

TEST(Journal, ACommitJournalWritesTheNewImagesAgain) {
  TTempFolder dir;
  std::string table = dir.File("c.nx1");
  std::string journal = dir.File("12.n$2");
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "c.nx1");
    MakeTable(db, t);
    auto tr = db.Begin(false);
    for (TnxBlockNumber n : {3u, 4u}) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
      std::memset(h.Block + 16, 'C', 200);
    }
    LeaveJournal(tr.get(), Tnx1xCommitJournalEngine::Class().Create(journal));
    tr->Rollback();
  }
  TTestDatabase db(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  std::string raw = ReadRawJournal(table);
  EXPECT_EQ(raw[3 * 4096 + 16], 'C');
  EXPECT_EQ(raw[4 * 4096 + 215], 'C');
  EXPECT_EQ(raw[5 * 4096 + 16], 'a' + 5);
}

// The journal class is chosen on its first use. Threads that come to that first use together must
// all be given the class: a thread that arrives while another registers the classes waits for it.
// Each round runs in a process of its own (the choice is made once per process).
[[noreturn]] void RaceToTheFirstJournalClass() {
  constexpr int kThreads = 16;
  std::atomic<int> ready{0};
  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      if (nxJournalEngineClass() == nullptr) missing.fetch_add(1);
    });
  for (auto& t : threads) t.join();
  std::_Exit(missing.load() == 0 ? 0 : 1);
}

TEST(JournalClass, ThreadsRacingToTheFirstUseAllGetTheClass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int round = 0; round < 5; ++round)
    EXPECT_EXIT(RaceToTheFirstJournalClass(), ::testing::ExitedWithCode(0), "") << "round " << round;
}

namespace {

// The folder's files as a crash of the process leaves them (what the page cache holds), taken
// while the engine still runs, and put back in place of whatever the engine left when it ended.
std::map<std::string, std::string> JournalTestTakeAsCrashed(const std::string& aFolder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(aFolder))
    if (e.is_regular_file()) out[e.path().filename().string()] = ReadRawJournal(e.path().string());
  return out;
}
void JournalTestPutBack(const std::string& aFolder, const std::map<std::string, std::string>& aFiles) {
  for (const auto& e : std::filesystem::directory_iterator(aFolder))
    if (e.is_regular_file()) std::filesystem::remove(e.path());
  for (const auto& [name, bytes] : aFiles) WriteRaw(aFolder + "/" + name, bytes);
}

// Group journals that end later for a scope (and as they were after it).
struct TJournalTestEndLater {
  TJournalTestEndLater() : FOld(nxGroupJournalsEndLater()) { nxSetGroupJournalsEndLater(true); }
  ~TJournalTestEndLater() { nxSetGroupJournalsEndLater(FOld); }
  bool FOld;
};

void JournalTestGroupCommit(TTestDatabase& aDb, TTestTable& aTable, const std::string& aStream, const std::string& aText) {
  auto tr = aDb.Begin(true);
  aTable.WriteText(tr.get(), aStream, aText);
  TnxGroupCommitTicket ticket;
  ASSERT_TRUE(aDb.BufMgr.ReadyForGroupCommit(tr.get()));
  aDb.BufMgr.JoinGroupCommit(tr.get(), ticket);
  aDb.BufMgr.AwaitGroupCommit(ticket);
  tr->FreeLevel();
}

}  // namespace

// With group journals that end later, a group commit returns with its journal of after images
// still complete on disk; whatever next changes its table file ends that journal first, or
// recovery would write the group's images over the change. Each case changes the table after a
// group commit and takes the folder as a crash leaves it: recovery must keep the change.
TEST(Journal, AGroupsJournalEndsBeforeTheNextChangeOfItsTable) {
  TJournalTestEndLater later;
  struct TCase {
    const char* Name;
    std::function<void(TTestDatabase&, std::unique_ptr<TTestTable>&)> Change;
    const char* Expected;
  };
  const std::vector<TCase> cases = {
      {"a commit without a journal",
       [](TTestDatabase& db, std::unique_ptr<TTestTable>& t) {
         auto p = db.Begin(false);
         t->WriteText(p.get(), "A", "plain");
         p->Commit();
       },
       "plain"},
      {"a commit with a journal of its own",
       [](TTestDatabase& db, std::unique_ptr<TTestTable>& t) {
         auto p = db.Begin(true);
         t->WriteText(p.get(), "A", "journaled");
         p->Commit();
       },
       "journaled"},
      {"the table closed and written by another opening",
       [](TTestDatabase& db, std::unique_ptr<TTestTable>& t) {
         t->Close();
         t = std::make_unique<TTestTable>(db, "p.nx1");
         ASSERT_EQ(t->Open(), 0);
         auto p = db.Begin(false);
         t->WriteText(p.get(), "A", "reopened");
         p->Commit();
       },
       "reopened"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder dir;
    std::map<std::string, std::string> crashed;
    {
      TTestDatabase db(dir.Path);
      auto t = std::make_unique<TTestTable>(db, "p.nx1");
      t->Create();
      JournalTestGroupCommit(db, *t, "A", "group");
      // The group's journal is what is at stake: it is still complete on disk.
      EXPECT_EQ(CompleteJournals(dir.Path).size(), 1u);
      c.Change(db, t);
      crashed = JournalTestTakeAsCrashed(dir.Path);
    }
    JournalTestPutBack(dir.Path, crashed);
    TTestDatabase rec(dir.Path);
    TTestTable t(rec, "p.nx1");
    ASSERT_EQ(t.Open(), 0);
    EXPECT_EQ(t.ReadText(nullptr, "A"), c.Expected);
    t.Close();
    TStructureReport rep = CheckTableStructure(dir.Path + "/p.nx1");
    EXPECT_TRUE(rep.Ok()) << rep.Text();
  }
}

// A group's journal left complete on disk is applied again by recovery after a crash: it holds
// what the table file holds already, so nothing changes.
TEST(Journal, AGroupsJournalLeftCompleteIsAppliedAgainHarmlessly) {
  TJournalTestEndLater later;
  TTempFolder dir;
  std::map<std::string, std::string> crashed;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "p.nx1");
    t.Create();
    JournalTestGroupCommit(db, t, "A", std::string(9000, 'a'));
    JournalTestGroupCommit(db, t, "B", "second");
    ASSERT_EQ(CompleteJournals(dir.Path).size(), 1u);
    crashed = JournalTestTakeAsCrashed(dir.Path);
  }
  JournalTestPutBack(dir.Path, crashed);
  TTestDatabase rec(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  EXPECT_TRUE(CompleteJournals(dir.Path).empty());
  TTestTable t(rec, "p.nx1");
  ASSERT_EQ(t.Open(), 0);
  EXPECT_EQ(t.ReadText(nullptr, "A"), std::string(9000, 'a'));
  EXPECT_EQ(t.ReadText(nullptr, "B"), "second");
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.Path + "/p.nx1");
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// One group commit that changes several enciphered tables (each file with its own block key, one
// with a password, one of 16 KiB blocks) and a plain one: their blocks are coded together, and
// each file must hold its own, readable through its own key when the tables are opened again,
// both after a clean end and after a crash that leaves the group's journal complete for
// recovery to write its images again.
TEST(Journal, AGroupCommitOverSeveralEncipheredTablesKeepsEachFilesBlocks) {
  TJournalTestEndLater later;
  struct TTable {
    const char* Name;
    TTableOptions Options;
    char Fill;
  };
  auto options = [](const char* aEngine, TnxUnicodeStrings aPasswords, TnxBlockSize aSize) {
    TTableOptions o;
    o.EncryptionEngine = aEngine;
    o.Passwords = std::move(aPasswords);
    o.BlockSize = aSize;
    return o;
  };
  const std::vector<TTable> tables = {
      {"a.nx1", options("Qeld", {}, nxbs4k), 'a'},
      {"b.nx1", options("Qeld", {"heslo"}, nxbs4k), 'b'},
      {"c.nx1", options("Qeld", {}, nxbs16k), 'c'},
      {"d.nx1", options("", {}, nxbs4k), 'd'},
      {"e.nx1", options("Qeld", {}, nxbs4k), 'e'},
  };
  const auto text = [](char aFill, int aRound) {
    return std::string(9000 + 100 * aRound, aFill) + " readable words of round " + std::to_string(aRound);
  };
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "after a crash" : "after a clean end");
    TTempFolder dir;
    std::map<std::string, std::string> crashed;
    {
      TTestDatabase db(dir.Path);
      std::vector<std::unique_ptr<TTestTable>> open;
      for (const TTable& t : tables) {
        open.push_back(std::make_unique<TTestTable>(db, t.Name));
        open.back()->Create(t.Options);
      }
      for (int round = 0; round < 3; ++round) {
        auto tr = db.Begin(true);
        for (std::size_t i = 0; i < tables.size(); ++i)
          open[i]->WriteText(tr.get(), "T", text(tables[i].Fill, round));
        TnxGroupCommitTicket ticket;
        ASSERT_TRUE(db.BufMgr.ReadyForGroupCommit(tr.get()));
        db.BufMgr.JoinGroupCommit(tr.get(), ticket);
        db.BufMgr.AwaitGroupCommit(ticket);
        tr->FreeLevel();
      }
      if (crash) {
        ASSERT_EQ(CompleteJournals(dir.Path).size(), 1u);
        crashed = JournalTestTakeAsCrashed(dir.Path);
      }
    }
    if (crash) JournalTestPutBack(dir.Path, crashed);
    for (const TTable& t : tables) {
      SCOPED_TRACE(t.Name);
      const std::string raw = ReadRawJournal(dir.File(t.Name));
      EXPECT_EQ(raw.find("readable words") == std::string::npos, !t.Options.EncryptionEngine.empty());
    }
    TTestDatabase db(dir.Path);
    if (crash) {
      EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
    }
    for (const TTable& t : tables) {
      SCOPED_TRACE(t.Name);
      TTestTable reopened(db, t.Name);
      ASSERT_EQ(reopened.Open(t.Options), 0u);
      EXPECT_EQ(reopened.ReadText(nullptr, "T"), text(t.Fill, 2));
      reopened.Close();
      TStructureReport rep = CheckTableStructure(dir.File(t.Name), t.Options.Passwords);
      EXPECT_TRUE(rep.Ok()) << rep.Text();
    }
  }
}

// A group journal that grows is written with zeros ahead of its segments, so that most of its
// syncs do not move the file's end. Recovery reads the zeros as the end of the segments: a power
// cut that lost every write of the table file since it was made leaves the journal to bring back
// each group that returned, and none of the zeros counts as damage.
TEST(Journal, AGrowingGroupJournalsZerosAheadEndItsSegmentsAtRecovery) {
  TJournalTestEndLater later;
  TTempFolder dir;
  std::map<std::string, std::string> crashed;
  std::string made;
  std::vector<std::uintmax_t> sizes;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "p.nx1");
    t.Create();
    made = ReadRawJournal(dir.Path + "/p.nx1");
    for (int i = 0; i < 6; ++i) {
      JournalTestGroupCommit(db, t, "S" + std::to_string(i), std::string(std::size_t(2000 * (i + 1)), char('a' + i)));
      const std::vector<std::string> complete = CompleteJournals(dir.Path);
      ASSERT_EQ(complete.size(), 1u);
      sizes.push_back(std::filesystem::file_size(complete[0]));
    }
    crashed = JournalTestTakeAsCrashed(dir.Path);
  }
  // The first group moved the file's end well past its segment; the later ones wrote inside it.
  EXPECT_GT(sizes[0], std::uintmax_t(1) << 20);
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), sizes[0]), 6);
  crashed["p.nx1"] = made;
  JournalTestPutBack(dir.Path, crashed);
  TTestDatabase rec(dir.Path);
  EXPECT_EQ(nxLastJournalRecovery().Applied.size(), 1u);
  EXPECT_TRUE(CompleteJournals(dir.Path).empty());
  TTestTable t(rec, "p.nx1");
  ASSERT_EQ(t.Open(), 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(t.ReadText(nullptr, "S" + std::to_string(i)), std::string(std::size_t(2000 * (i + 1)), char('a' + i)))
        << "group " << i;
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.Path + "/p.nx1");
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

// The records' hash is part of the journals on disk: journals written before a change of the
// hash's code must still match theirs at recovery. The digests of the bytes 0, 1, 2, ... (mod
// 251) as the hash has given them since it was made, for lengths around its 32-byte stripes and
// in pieces of any size.
TEST(Journal, TheRecordsHashGivesTheDigestsOfJournalsOnDisk) {
  std::vector<std::uint8_t> data(9000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  const std::vector<std::pair<std::size_t, std::uint64_t>> cases = {
      {0, 0xef46db3751d8e999ull},   {1, 0xe934a84adb052768ull},   {31, 0xc346d2b59b4d8ee1ull},
      {32, 0xcbf59c5116ff32b4ull},  {33, 0x0c535d1acafb8eadull},  {268, 0x103838a61fa14d07ull},
      {9000, 0x54ea429f60396fe8ull},
  };
  for (const auto& [size, digest] : cases) {
    TnxJournalHash whole;
    whole.Add(data.data(), size);
    EXPECT_EQ(whole.Digest(), digest) << size;
    TnxJournalHash cut;
    for (std::size_t pos = 0; pos < size;) {
      const std::size_t n = std::min<std::size_t>(size - pos, 45);
      cut.Add(data.data() + pos, n);
      pos += n;
    }
    EXPECT_EQ(cut.Digest(), digest) << size;
  }
}
