// A fail-safe commit does not hold the block cache, nor the table it commits, while its journal is
// written and synced: a journal that stops before it is complete lets another session read both
// tables and commit to the other one meanwhile. Its order holds all the same: nothing of the
// commit is in the table file until the journal is complete, and the journal goes once the file
// is written.
//
// Sessions that commit to one table at the same time share the syncs of a group commit, and each
// commit is on disk when it returns. Two writers of one table never see, undo or lose each other's
// rows, and a unique key goes to one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxsrIndexEngineBase.h"

using namespace korvi;
using namespace korvi::test;

namespace {

namespace fs = std::filesystem;

// The rollback journal, held in FinalizeJournal until the test opens the gate.
struct TGate {
  std::mutex M;
  std::condition_variable C;
  bool Entered = false;
  bool Open = false;
  void Pass() {
    std::unique_lock<std::mutex> l(M);
    Entered = true;
    C.notify_all();
    C.wait(l, [this] { return Open; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> l(M);
    return C.wait_for(l, std::chrono::seconds(60), [this] { return Entered; });  // bounds a hang only
  }
  void Release() {
    std::lock_guard<std::mutex> l(M);
    Open = true;
    C.notify_all();
  }
};
TGate* gGate = nullptr;

std::atomic<int> gPieces{0};

class TGatedJournal : public Tnx1xRollbackJournalEngine {
public:
  using Tnx1xRollbackJournalEngine::Tnx1xRollbackJournalEngine;
  void WritePending() override {
    if (PendingBytes() > 0) ++gPieces;
    Tnx1xRollbackJournalEngine::WritePending();
  }
  void FinalizeJournal() override {
    if (gGate) gGate->Pass();
    Tnx1xRollbackJournalEngine::FinalizeJournal();
  }
};

std::unique_ptr<TnxBaseJournalEngine> CreateGated(const std::string& aFileName) {
  return std::make_unique<TGatedJournal>(aFileName);
}
void CheckGated(const std::string& aAlias, const std::string& aPath) {
  Tnx1xRollbackJournalEngine::Class().Check(aAlias, aPath);
}
const TnxJournalEngineClass gGatedClass{"TGatedJournal", &CreateGated, &CheckGated};

// While it lives, journals are gated ones held at its gate; at its end the gate opens and the
// journal class before it is back.
struct TGatedJournals {
  TGatedJournals() : Saved(nxJournalEngineClass()) {
    nxRegisterJournalEngineClass(gGatedClass);
    nxSetJournalEngineClass(&gGatedClass);
    gGate = &Gate;
  }
  ~TGatedJournals() {
    Gate.Release();
    gGate = nullptr;
    nxSetJournalEngineClass(Saved);
    nxUnregisterJournalEngineClass(gGatedClass);
  }
  TGatedJournals(const TGatedJournals&) = delete;
  TGatedJournals& operator=(const TGatedJournals&) = delete;
  const TnxJournalEngineClass* Saved;
  TGate Gate;
};

std::string FileText(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int CountRecords(TnxServerDatabase* aDb, const std::string& aTable) {
  TnxAbstractCursor* c = nullptr;
  if (aDb->CursorOpen(c, aTable, "", omReadOnly, smShared, 1000, false) != 0) return -1;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 8);
  int n = 0;
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) ++n;
  TnxAbstractServerObject::Close(c);
  return n;
}

TEST(ServerCommit, AJournalBeingSyncedHoldsNeitherTheCacheNorItsTable) {
  TTempFolder folder;
  TEngine e;
  TCursorScope cursors;
  TnxServerSession* writer = e.Session();
  TnxServerSession* other = e.Session();
  TnxServerDatabase* wdb = e.Database(writer, folder.Path);
  TnxServerDatabase* odb = e.Database(other, folder.Path);
  for (const char* name : {"Trees", "Lawns"}) {
    auto d = SampleDictionary(false);
    ASSERT_EQ(wdb->TableBuild(false, name, "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(wdb->CursorOpen(c, name, "", omReadWrite, smShared, 1000, false), 0u);
    ASSERT_EQ(wdb->TransactionStart(false, false), 0u);
    for (int i = 0; i < 5; ++i) {
      auto r = SampleRecord(c->FieldsDescriptor(), i, "plain");
      ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
    }
    ASSERT_EQ(wdb->TransactionCommit(), 0u);
    TnxAbstractServerObject::Close(c);
  }
  // The tables' first rows went through the folder's journal too: it ends before the gate is set,
  // so that the one journal complete below is the gated commit's.
  nxEndPendingJournals();
  TGatedJournals gated;
  TGate& gate = gated.Gate;

  // The writer's fail-safe commit stops while its journal is incomplete.
  std::promise<TnxErrorCode> committed;
  std::thread w([&] {
    nxSetThreadTimeout(0, true);
    TnxAbstractCursor* c = nullptr;
    wdb->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false);
    wdb->TransactionStart(true, false);
    auto r = SampleRecord(c->FieldsDescriptor(), 99, "MarkerOfTheFailSafeCommit");
    c->RecordInsert(nxltNoLock, r.data());
    committed.set_value(wdb->TransactionCommit());
    TnxAbstractServerObject::Close(c);
  });
  ASSERT_TRUE(gate.WaitEntered()) << "the commit did not reach its journal";

  // Meanwhile the other session reads both tables and changes the one not being committed.
  TnxAbstractCursor* lawnsCursor = nullptr;
  auto work = std::async(std::launch::async, [&] {
    nxSetThreadTimeout(0, true);
    int trees = CountRecords(odb, "Trees");
    int lawns = CountRecords(odb, "Lawns");
    odb->CursorOpen(lawnsCursor, "Lawns", "", omReadWrite, smShared, 1000, false);
    odb->TransactionStart(false, false);
    auto r = SampleRecord(lawnsCursor->FieldsDescriptor(), 7, "beside");
    TnxErrorCode code = lawnsCursor->RecordInsert(nxltNoLock, r.data());
    return std::make_tuple(trees, lawns, code);
  });
  // The journal's disk work is held until released below: a minute only bounds the wait.
  bool done = work.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(done) << "the other session waited for the journal's disk work";
  if (done) {
    auto [trees, lawns, code] = work.get();
    // A fail-safe commit joins a group commit: its blocks are in the cache before the group's
    // journal is written, so the commit in flight shows to others (it has not returned yet, and
    // the table file has nothing of it until the journal is on disk).
    EXPECT_EQ(trees, 6);
    EXPECT_EQ(lawns, 5);
    EXPECT_EQ(code, 0u);
  }
  // The other session's commit goes through the folder's journal as well (every commit does),
  // so it joins the next group, which the flush held at the gate keeps waiting.
  auto otherCommit = std::async(std::launch::async, [&] {
    nxSetThreadTimeout(0, true);
    return odb->TransactionCommit();
  });
  // The order: the journal is there and incomplete, the table file has nothing of the commit.
  int journals = 0;
  for (auto& f : fs::directory_iterator(folder.Path))
    if (f.path().extension() == ".n$2") {
      ++journals;
      std::string j = FileText(f.path().string());
      ASSERT_GE(j.size(), 8u);
      EXPECT_EQ(nxGetCardinal(reinterpret_cast<const std::uint8_t*>(j.data()) + 4), 0u) << "not complete yet";
    }
  EXPECT_EQ(journals, 1);
  EXPECT_EQ(FileText(folder.File("Trees.nx1")).find("MarkerOfTheFailSafeCommit"), std::string::npos);

  gate.Release();
  w.join();
  if (!done) work.wait();
  EXPECT_EQ(committed.get_future().get(), 0u);
  EXPECT_EQ(otherCommit.get(), 0u) << LastMessage();
  TnxAbstractServerObject::Close(lawnsCursor);
  EXPECT_NE(FileText(folder.File("Trees.nx1")).find("MarkerOfTheFailSafeCommit"), std::string::npos);
  // The journal may stay complete, its end pending, only where applying it writes what the
  // table file already holds.
  EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{}) << "the file is written";
  EXPECT_EQ(CountRecords(odb, "Trees"), 6);
  EXPECT_EQ(CountRecords(odb, "Lawns"), 6);
  TnxAbstractServerObject::Close(writer);
  TnxAbstractServerObject::Close(other);
}

// Whether any file of the folder but its journals holds aText.
bool TablesHold(const std::string& aFolder, const std::string& aText) {
  for (auto& f : fs::directory_iterator(aFolder))
    if (f.path().extension() != ".n$2" && FileText(f.path().string()).find(aText) != std::string::npos) return true;
  return false;
}

// Every change of a table on disk reaches its files through the folder's journal, whether it was
// asked to be fail-safe or not: a write outside any transaction (each kind a client sends alone),
// a record with its BLOB in a transaction not asked fail-safe (as the access layer wrote one), and
// that transaction's nested level. Each is held at its journal's sync: the table files hold
// nothing of it until the journal is complete, and it is whole once the gate opens.
TEST(ServerCommit, EveryWriteOnDiskGoesThroughTheJournal) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = SampleDictionary(true);
  ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  auto insert = [&](std::int32_t aId, const std::string& aName) {
    auto r = SampleRecord(f, aId, aName);
    return c->RecordInsert(nxltNoLock, r.data());
  };
  ASSERT_EQ(insert(1, "first"), 0u);
  struct TCase {
    const char* What;
    const char* Marker;
    std::function<TnxErrorCode()> Write;
  };
  const std::vector<TCase> cases = {
      {"an insert outside a transaction", "AutoInsertMarker", [&] { return insert(2, "AutoInsertMarker"); }},
      {"a change outside a transaction", "AutoModifyMarker",
       [&]() -> TnxErrorCode {
         c->SetToBegin();
         std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()) + 4);
         if (TnxErrorCode x = c->RecordGetNext(nxltNoLock, r.data())) return x;
         f->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant("AutoModifyMarker"));
         return c->RecordModify(r.data(), true);
       }},
      {"a batch insert outside a transaction", "AutoBatchMarker",
       [&] {
         TnxMemoryStream ms;
         std::int32_t head[2] = {0, 2};
         ms.Write(head, 8);
         for (std::int32_t id : {3, 4}) {
           auto r = SampleRecord(f, id, "AutoBatchMarker");
           std::int32_t len = f->RecordLength();
           ms.Write(&len, 4);
           ms.Write(r.data(), len);
         }
         return c->RecordInsertBatch(ms);
       }},
      {"a record with its BLOB in a transaction not asked fail-safe", "PlainBlobMarker",
       [&]() -> TnxErrorCode {
         if (TnxErrorCode x = db->TransactionStart(false, false)) return x;
         auto r = SampleRecord(f, 5, "with a BLOB");
         std::int64_t nr = 0;
         TnxErrorCode x = c->BlobCreate(2, nr);
         const std::string content = "PlainBlobMarker" + std::string(20000, 'b');
         if (x == 0) x = c->BlobWrite(2, nr, 0, static_cast<std::uint32_t>(content.size()), content.data());
         if (x == 0) {
           f->SetRecordField(2, r.data(), &nr);
           x = c->RecordInsert(nxltNoLock, r.data());
         }
         if (x != 0) {
           db->TransactionRollback();
           return x;
         }
         return db->TransactionCommit();
       }},
      {"a nested level of a transaction not asked fail-safe", "NestedPlainMarker",
       [&]() -> TnxErrorCode {
         if (TnxErrorCode x = db->TransactionStart(false, false)) return x;
         TnxErrorCode x = db->TransactionStart(false, false);
         if (x == 0) x = insert(6, "NestedPlainMarker");
         if (x == 0) x = db->TransactionCommit();
         if (x != 0) {
           db->TransactionRollback();
           return x;
         }
         return db->TransactionCommit();
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    // What an earlier case left complete, its end pending, ends before the gate is set.
    nxEndPendingJournals();
    TGatedJournals gated;
    std::promise<TnxErrorCode> done;
    std::thread w([&] {
      nxSetThreadTimeout(0, true);
      try {
        done.set_value(k.Write());
      } catch (...) {
        done.set_value(DBIERR_NOTSUPPORTED);
      }
    });
    const bool held = gated.Gate.WaitEntered();
    EXPECT_TRUE(held) << "the commit did not go through a journal";
    if (held) {
      EXPECT_FALSE(TablesHold(folder.Path, k.Marker)) << "a table file was written before its journal";
    }
    gated.Gate.Release();
    w.join();
    EXPECT_EQ(done.get_future().get(), 0u) << LastMessage();
    EXPECT_TRUE(TablesHold(folder.Path, k.Marker)) << "the change is not in the table files";
  }
  EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{});
  std::uint32_t n = 0;
  ASSERT_EQ(c->GetRecordCount(n, false), 0u);
  EXPECT_EQ(n, 6u);
  TnxAbstractServerObject::Close(c);
  TnxAbstractServerObject::Close(s);
}

// A journal larger than what is gathered at a time is written in pieces, and the commit holds.
TEST(ServerCommit, ALargeJournalIsWrittenInPieces) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = SampleDictionary(true);
  ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxServerBaseTable* t = nullptr;
  bool ro = false;
  ASSERT_EQ(db->sdGetTable(t, "Trees", "", false, ro, false), 0u);
  const int blobs = 600;
  const std::uint32_t size = 16384;
  std::vector<std::int64_t> numbers;
  auto fill = [&](bool aFailSafe, char aByte) {
    ASSERT_EQ(db->TransactionStart(aFailSafe, false), 0u);
    TnxServerTransaction* trans = db->ServerTransContext()->Transaction();
    ASSERT_EQ(trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED), 0u);
    std::string content(size, aByte);
    for (int i = 0; i < blobs; ++i) {
      if (numbers.size() < blobs) {
        std::int64_t n = 0;
        t->BlobEngine()->AddBlob(trans, n);
        numbers.push_back(n);
      }
      t->BlobEngine()->Write(trans, numbers[i], 0, size, content.data());
    }
    ASSERT_EQ(db->TransactionCommit(), 0u) << LastMessage();
  };
  fill(false, 'a');
  const TnxJournalEngineClass* saved = nxJournalEngineClass();
  nxRegisterJournalEngineClass(gGatedClass);
  nxSetJournalEngineClass(&gGatedClass);
  gPieces = 0;
  fill(true, 'b');
  nxSetJournalEngineClass(saved);
  nxUnregisterJournalEngineClass(gGatedClass);
  EXPECT_GE(gPieces.load(), 3) << "about 10 MB of images in pieces of at most a few MB";
  TnxMemoryStream ms;
  t->BlobEngine()->Read(nullptr, numbers[blobs - 1], 0, size, nullptr, ms);
  ASSERT_EQ(ms.Size(), std::int64_t(size));
  EXPECT_EQ(ms.Memory()[size - 1], std::uint8_t('b'));
  EXPECT_TRUE(CompleteJournals(folder.Path).empty()) << "a journal above its group's size ends at once";
  TnxAbstractServerObject::Close(s);
}

// ---- Group commit ----------------------------------------------------------------------------------

// File classes that count the data syncs of every file (table files and journals). A journal's
// sync can be held until a number of commits have joined a group, so that the sessions that
// commit beside a flush meet in the next group whatever the machine's speed.
std::atomic<int> gSyncs{0};
std::atomic<std::uint64_t> gHoldUntilMembers{0};
std::atomic<std::uint64_t> gHoldUntilWaiting{0};
// A script's gate: while on, each journal sync waits (at most 5 s) for a permit of its own.
struct TSyncPermits {
  std::mutex M;
  std::condition_variable C;
  bool On = false;
  int Entered = 0, Permits = 0;
  void Pass() {
    std::unique_lock<std::mutex> l(M);
    if (!On) return;
    const int mine = ++Entered;
    C.notify_all();
    // The limits only bound a hang: the permits and the flushes come on a loaded machine too.
    C.wait_for(l, std::chrono::seconds(60), [&] { return Permits >= mine; });
  }
  bool WaitEntered(int aCount) {
    std::unique_lock<std::mutex> l(M);
    return C.wait_for(l, std::chrono::seconds(60), [&] { return Entered >= aCount; });
  }
  void Permit() {
    std::lock_guard<std::mutex> l(M);
    ++Permits;
    C.notify_all();
  }
};
TSyncPermits gPermits;
TnxBufferManager* gHoldCache = nullptr;

template <class TBase>
class TCountingFile : public TBase {
public:
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TCountingFile>(); }
  // A flush forces the file through SyncData, which counts it.
  void FlushFile(bool aFailSafe) override {
    if (aFailSafe) Hold();
    TBase::FlushFile(aFailSafe);
  }
  void SyncData() override {
    TBase::SyncData();
    ++gSyncs;
  }

private:
  void Hold() {
    gPermits.Pass();
    std::uint64_t until = gHoldUntilMembers.exchange(0), waiting = gHoldUntilWaiting.exchange(0);
    if ((until == 0 && waiting == 0) || !gHoldCache) return;
    // The others do join: the minute only bounds a hang, so that a loaded machine, on which they
    // come late, still sees them gathered behind the held sync.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((gHoldCache->GroupCommitMembers() < until || gHoldCache->GroupCommitWaiting() < waiting) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

struct TCountingScope {
  TnxBaseFile::TnxFileFactory Table = TnxBaseFile::TableFileClass(), Plain = TnxBaseFile::PlainFileClass();
  TCountingScope() {
    TnxBaseFile::SetTableFileClass(&TCountingFile<TnxOverlappedWin32File>::Make);
    TnxBaseFile::SetPlainFileClass(&TCountingFile<TnxBaseWin32File>::Make);
  }
  ~TCountingScope() {
    gHoldCache = nullptr;
    TnxBaseFile::SetTableFileClass(Table);
    TnxBaseFile::SetPlainFileClass(Plain);
  }
};

// A lone fail-safe commit syncs once: its journal, where its gathered images go as a group's
// segment behind those of the commits before it, with the journal's complete flag in the first
// one's sync. The table file is written and not synced: the journal holds its images until it
// ends, and its end syncs the table file first. Every commit is on disk when it returns, and a
// fresh engine reads them all once the first has ended the journal.
TEST(ServerCommit, ALoneFailSafeCommitSyncsOnlyItsJournal) {
  TTempFolder folder;
  TCountingScope counting;
  constexpr int kCommits = 12;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    auto d = SampleDictionary(false);
    ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
    auto commit = [&](int aKey) {
      ASSERT_EQ(db->TransactionStart(true, false), 0u);
      for (int k = 0; k < 3; ++k) {
        auto r = SampleRecord(c->FieldsDescriptor(), aKey * 3 + k, "alone");
        ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
      }
      ASSERT_EQ(db->TransactionCommit(), 0u) << LastMessage();
    };
    commit(0);  // the first makes the journal file and forces its folder entry
    const int before = gSyncs.load();
    for (int i = 1; i <= kCommits; ++i) commit(i);
    EXPECT_EQ(gSyncs.load() - before, kCommits) << "syncs of " << kCommits << " commits one after another";
    EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{});
    TnxAbstractServerObject::Close(c);
    TnxAbstractServerObject::Close(s);
  }
  EXPECT_TRUE(CompleteJournals(folder.Path).empty()) << "the engine ended its pending journal";
  TEngine e;
  TnxServerSession* s = e.Session();
  EXPECT_EQ(CountRecords(e.Database(s, folder.Path), "Trees"), (kCommits + 1) * 3);
  TnxAbstractServerObject::Close(s);
}

TEST(ServerCommit, SessionsCommittingTogetherShareSyncsAndEveryCommitIsOnDisk) {
  TTempFolder folder;
  TCountingScope counting;
  constexpr int kSessions = 10, kRounds = 3, kRows = 3;
  {
    TEngine e;
    gHoldCache = e.Engine->BufferManager();
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    auto d = SampleDictionary(false);
    ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    struct TClient {
      TnxServerSession* Session;
      TnxServerDatabase* Db;
      TnxAbstractCursor* Cursor = nullptr;
    };
    std::vector<TClient> clients;
    for (int i = 0; i < kSessions; ++i) {
      TnxServerSession* s = e.Session();
      clients.push_back({s, e.Database(s, folder.Path)});
      ASSERT_EQ(clients.back().Db->CursorOpen(clients.back().Cursor, "Trees", "", omReadWrite, smShared, 1000, false),
                0u);
    }
    const int before = gSyncs.load();
    for (int round = 0; round < kRounds; ++round) {
      // The first commit of the round leads alone; its journal's sync waits until the others have
      // joined the next group behind it.
      gHoldUntilMembers = e.Engine->BufferManager()->GroupCommitMembers() + kSessions;
      std::vector<std::thread> threads;
      std::vector<TnxErrorCode> codes(kSessions, 1);
      for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
          nxSetThreadTimeout(0, true);
          TClient& c = clients[i];
          if (c.Db->TransactionStart(true, false) != 0) return;
          for (int k = 0; k < kRows; ++k) {
            auto r = SampleRecord(c.Cursor->FieldsDescriptor(), (round * kSessions + i) * kRows + k, "group");
            if (c.Cursor->RecordInsert(nxltNoLock, r.data()) != 0) return;
          }
          codes[i] = c.Db->TransactionCommit();
        });
      for (std::thread& t : threads) t.join();
      for (int i = 0; i < kSessions; ++i) ASSERT_EQ(codes[i], 0u) << "session " << i << ": " << LastMessage();
    }
    const int commits = kSessions * kRounds;
    const int syncs = gSyncs.load() - before;
    // Alone, every commit syncs its journal and its table file.
    EXPECT_LT(syncs, commits) << "the commits did not share their syncs";
    EXPECT_LT(e.Engine->BufferManager()->GroupCommitFlushes(), std::uint64_t(commits));
    EXPECT_EQ(CountRecords(odb, "Trees"), commits * kRows);
    EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{});
    for (TClient& c : clients) {
      TnxAbstractServerObject::Close(c.Cursor);
      TnxAbstractServerObject::Close(c.Session);
    }
    TnxAbstractServerObject::Close(owner);
  }
  // What the file holds: a fresh engine reads every row.
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  EXPECT_EQ(CountRecords(db, "Trees"), kSessions * kRounds * kRows);
  TnxAbstractServerObject::Close(s);
}

// The end of a group's flush wakes its own members, and of the group that gathered behind it
// only two, for the first of them to run to lead: the others sleep on until their own flush has
// ended. Each round, one commit leads alone and its journal's sync is held until the other
// sessions have joined the next group and wait; woken all at once, all but one of them would
// find a flush running again and go back to sleep.
TEST(ServerCommit, AFlushEndWakesItsOwnGroupAndTwoMembersOfTheNext) {
  TTempFolder folder;
  TCountingScope counting;
  constexpr int kSessions = 10, kRounds = 3, kRows = 3;
  TEngine e;
  TnxBufferManager* cache = e.Engine->BufferManager();
  gHoldCache = cache;
  TnxServerSession* owner = e.Session();
  TnxServerDatabase* odb = e.Database(owner, folder.Path);
  auto d = SampleDictionary(false);
  ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  std::vector<TnxServerSession*> sessions;
  std::vector<TnxServerDatabase*> dbs;
  std::vector<TnxAbstractCursor*> cursors(kSessions, nullptr);
  for (int i = 0; i < kSessions; ++i) {
    sessions.push_back(e.Session());
    dbs.push_back(e.Database(sessions.back(), folder.Path));
    ASSERT_EQ(dbs.back()->CursorOpen(cursors[i], "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  }
  const std::uint64_t idle0 = cache->GroupCommitIdleWakes(), flushes0 = cache->GroupCommitFlushes();
  for (int round = 0; round < kRounds; ++round) {
    gHoldUntilWaiting = kSessions - 1;
    std::vector<std::thread> threads;
    std::vector<TnxErrorCode> codes(kSessions, 1);
    for (int i = 0; i < kSessions; ++i)
      threads.emplace_back([&, i] {
        nxSetThreadTimeout(0, true);
        if (dbs[i]->TransactionStart(true, false) != 0) return;
        for (int k = 0; k < kRows; ++k) {
          auto r = SampleRecord(cursors[i]->FieldsDescriptor(), (round * kSessions + i) * kRows + k, "wake");
          if (cursors[i]->RecordInsert(nxltNoLock, r.data()) != 0) return;
        }
        codes[i] = dbs[i]->TransactionCommit();
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kSessions; ++i) ASSERT_EQ(codes[i], 0u) << "session " << i << ": " << LastMessage();
    EXPECT_EQ(cache->GroupCommitWaiting(), 0u) << "no member is left waiting once all returned";
  }
  EXPECT_GE(cache->GroupCommitFlushes() - flushes0, std::uint64_t(2 * kRounds))
      << "each round a lone leader's group and the group of the others behind it";
  // One idle wake a round (the second member woken to lead), and a condition variable may wake a
  // thread spuriously now and then; waking the whole next group costs kSessions - 2 a round.
  EXPECT_LE(cache->GroupCommitIdleWakes() - idle0, std::uint64_t(2 * kRounds))
      << "members woken while a flush still ran and their group was not done";
  EXPECT_EQ(CountRecords(odb, "Trees"), kSessions * kRounds * kRows);
  for (int i = 0; i < kSessions; ++i) {
    TnxAbstractServerObject::Close(cursors[i]);
    TnxAbstractServerObject::Close(sessions[i]);
  }
  TnxAbstractServerObject::Close(owner);
}

// Each group's flush ends by handing the lead to the group that gathered behind it. Scripted:
// each group's journal sync waits until the next session has joined the group behind and waits,
// so four groups of one member follow each other, each led by its own member once the flush
// before it has ended and woken it. No member waits for ever, and every commit is on disk.
TEST(ServerCommit, EachFlushHandsTheLeadToTheGroupBehindIt) {
  TTempFolder folder;
  TCountingScope counting;
  constexpr int kSessions = 4, kRows = 2;
  {
    TEngine e;
    TnxBufferManager* cache = e.Engine->BufferManager();
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    auto d = SampleDictionary(false);
    ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    std::vector<TnxServerSession*> sessions;
    std::vector<TnxServerDatabase*> dbs;
    std::vector<TnxAbstractCursor*> cursors(kSessions, nullptr);
    for (int i = 0; i < kSessions; ++i) {
      sessions.push_back(e.Session());
      dbs.push_back(e.Database(sessions.back(), folder.Path));
      ASSERT_EQ(dbs.back()->CursorOpen(cursors[i], "Trees", "", omReadWrite, smShared, 1000, false), 0u);
    }
    std::vector<std::string> errors(kSessions);
    std::vector<std::atomic<bool>> returned(kSessions);
    auto commit = [&](int i, int aKey) {
      nxSetThreadTimeout(0, true);
      if (dbs[i]->TransactionStart(true, false) != 0) errors[i] = "no transaction";
      for (int n = 0; n < kRows && errors[i].empty(); ++n) {
        auto r = SampleRecord(cursors[i]->FieldsDescriptor(), aKey * kRows + n, "lead");
        if (cursors[i]->RecordInsert(nxltNoLock, r.data()) != 0) errors[i] = "insert: " + LastMessage();
      }
      if (errors[i].empty() && dbs[i]->TransactionCommit() != 0) errors[i] = "commit: " + LastMessage();
      returned[i] = true;
    };
    commit(0, 100);  // the first makes the journal file and forces its folder entry
    ASSERT_EQ(errors[0], "");
    returned[0] = false;
    auto waitFor = [&](std::uint64_t aWaiting) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // bounds a hang only
      while (cache->GroupCommitWaiting() != aWaiting && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return cache->GroupCommitWaiting() == aWaiting;
    };
    const std::uint64_t handOffs0 = cache->GroupCommitHandOffs(), flushes0 = cache->GroupCommitFlushes();
    const std::uint64_t idle0 = cache->GroupCommitIdleWakes();
    {
      std::lock_guard<std::mutex> l(gPermits.M);
      gPermits.On = true;
      gPermits.Entered = gPermits.Permits = 0;
    }
    std::vector<std::thread> threads;
    threads.emplace_back(commit, 0, 0);
    for (int i = 1; i < kSessions; ++i) {
      // Session i - 1 leads its own group, being flushed: session i joins the group behind it and
      // is the one member that waits.
      ASSERT_TRUE(gPermits.WaitEntered(i)) << "group " << i << " was not flushed";
      threads.emplace_back(commit, i, i);
      ASSERT_TRUE(waitFor(1)) << "session " << i << " does not wait";
      EXPECT_FALSE(returned[i - 1].load()) << "session " << i - 1 << " returned before its flush";
      gPermits.Permit();
    }
    ASSERT_TRUE(gPermits.WaitEntered(kSessions)) << "the last group was not flushed";
    gPermits.Permit();
    for (std::thread& t : threads) t.join();
    {
      std::lock_guard<std::mutex> l(gPermits.M);
      gPermits.On = false;
    }
    for (int i = 0; i < kSessions; ++i) EXPECT_EQ(errors[i], "") << "session " << i;
    EXPECT_EQ(cache->GroupCommitFlushes() - flushes0, std::uint64_t(kSessions));
    EXPECT_EQ(cache->GroupCommitHandOffs() - handOffs0, std::uint64_t(kSessions - 1));
    EXPECT_EQ(cache->GroupCommitIdleWakes() - idle0, 0u);
    EXPECT_EQ(cache->GroupCommitWaiting(), 0u);
    EXPECT_EQ(CountRecords(odb, "Trees"), (kSessions + 1) * kRows);
    EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{});
    for (int i = 0; i < kSessions; ++i) {
      TnxAbstractServerObject::Close(cursors[i]);
      TnxAbstractServerObject::Close(sessions[i]);
    }
    TnxAbstractServerObject::Close(owner);
  }
  // What the file holds: a fresh engine reads every row.
  TEngine e;
  TnxServerSession* s = e.Session();
  EXPECT_EQ(CountRecords(e.Database(s, folder.Path), "Trees"), (kSessions + 1) * kRows);
  TnxAbstractServerObject::Close(s);
}

// Group members, large fail-safe commits (which keep their own journal) and plain commits of one
// table side by side: each kind waits for the others' flushes of the table's files where it must,
// none waits for ever, and everything committed is there.
TEST(ServerCommit, GroupedLargeAndPlainCommitsOfOneTableSideBySide) {
  TTempFolder folder;
  constexpr int kSmall = 3, kCommits = 15, kRows = 3, kLarge = 3, kBlobs = 400;
  constexpr std::uint32_t kBlobSize = 16384;
  std::vector<std::int64_t> blobs;
  {
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    auto d = SampleDictionary(true);
    ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    std::vector<std::thread> threads;
    std::vector<std::string> errors(kSmall + 2);
    std::vector<TnxServerSession*> sessions;
    std::vector<TnxServerDatabase*> dbs;
    for (int i = 0; i < kSmall + 2; ++i) {
      sessions.push_back(e.Session());
      dbs.push_back(e.Database(sessions.back(), folder.Path));
    }
    auto small = [&](int aWho, bool aFailSafe) {
      nxSetThreadTimeout(0, true);
      TnxServerDatabase* db = dbs[aWho];
      TnxAbstractCursor* c = nullptr;
      if (db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false) != 0) {
        errors[aWho] = "no cursor";
        return;
      }
      for (int k = 0; k < kCommits && errors[aWho].empty(); ++k) {
        if (db->TransactionStart(aFailSafe, false) != 0) errors[aWho] = "no transaction";
        for (int r = 0; r < kRows && errors[aWho].empty(); ++r) {
          auto rec = SampleRecord(c->FieldsDescriptor(), (aWho * kCommits + k) * kRows + r, "side");
          if (c->RecordInsert(nxltNoLock, rec.data()) != 0) errors[aWho] = "insert: " + LastMessage();
        }
        if (errors[aWho].empty() && db->TransactionCommit() != 0) errors[aWho] = "commit: " + LastMessage();
      }
      TnxAbstractServerObject::Close(c);
    };
    threads.emplace_back([&] {
      nxSetThreadTimeout(0, true);
      TnxServerDatabase* db = dbs[kSmall + 1];
      TnxServerBaseTable* t = nullptr;
      bool ro = false;
      if (db->sdGetTable(t, "Trees", "", false, ro, false) != 0) {
        errors[kSmall + 1] = "no table";
        return;
      }
      for (int k = 0; k < kLarge; ++k) {
        db->TransactionStart(true, false);
        TnxServerTransaction* trans = db->ServerTransContext()->Transaction();
        if (trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED) != 0) {
          db->TransactionRollback();
          errors[kSmall + 1] = "no table lock";
          return;
        }
        std::string content(kBlobSize, char('a' + k));
        for (int i = 0; i < kBlobs; ++i) {
          if (blobs.size() < std::size_t(kBlobs)) {
            std::int64_t n = 0;
            t->BlobEngine()->AddBlob(trans, n);
            blobs.push_back(n);
          }
          t->BlobEngine()->Write(trans, blobs[i], 0, kBlobSize, content.data());
        }
        if (db->TransactionCommit() != 0) {
          errors[kSmall + 1] = "large commit: " + LastMessage();
          return;
        }
      }
    });
    for (int i = 0; i < kSmall; ++i) threads.emplace_back(small, i, true);
    threads.emplace_back(small, kSmall, false);
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], "") << "session " << i;
    EXPECT_EQ(CountRecords(odb, "Trees"), (kSmall + 1) * kCommits * kRows);
    EXPECT_EQ(JournalsLeftThatChangeFiles(folder.Path), std::vector<std::string>{});
    for (TnxServerSession* s : sessions) TnxAbstractServerObject::Close(s);
    TnxAbstractServerObject::Close(owner);
  }
  // What the files hold: a fresh engine reads the rows and the last BLOB written.
  TEngine again;
  TnxServerSession* s = again.Session();
  TnxServerDatabase* db = again.Database(s, folder.Path);
  EXPECT_EQ(CountRecords(db, "Trees"), (kSmall + 1) * kCommits * kRows);
  TnxServerBaseTable* t = nullptr;
  bool ro = false;
  ASSERT_EQ(db->sdGetTable(t, "Trees", "", false, ro, false), 0u);
  ASSERT_EQ(blobs.size(), std::size_t(kBlobs));
  TnxMemoryStream ms;
  t->BlobEngine()->Read(nullptr, blobs.back(), 0, kBlobSize, nullptr, ms);
  ASSERT_EQ(ms.Size(), std::int64_t(kBlobSize));
  EXPECT_EQ(ms.Memory()[kBlobSize - 1], std::uint8_t('a' + kLarge - 1));
  TnxAbstractServerObject::Close(s);
}

// ---- Writers of one table ---------------------------------------------------------------------------

// Id under a unique index, and the name of the session that wrote the row.
std::unique_ptr<TnxDataDictionary> KeyedDictionary() {
  auto d = SampleDictionary(false);
  dynamic_cast<TnxCompKeyDescriptor*>(d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "")->KeyDescriptor())
      ->Add("Id");
  return d;
}

// The keyed table "Trees" built in the database.
void BuildKeyedTrees(TnxServerDatabase* aDb) {
  auto d = KeyedDictionary();
  ASSERT_EQ(aDb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
}

// Two more sessions on the folder, each with a read-write cursor on its table "Trees", closed
// cursors first.
struct TTwoWriters {
  void Open(TEngine& e, const std::string& aPath) {
    Sa = e.Session();
    Sb = e.Session();
    Da = e.Database(Sa, aPath);
    Db = e.Database(Sb, aPath);
    ASSERT_EQ(Da->CursorOpen(Ca, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
    ASSERT_EQ(Db->CursorOpen(Cb, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  }
  void Close() {
    TnxAbstractServerObject::Close(Ca);
    TnxAbstractServerObject::Close(Cb);
    TnxAbstractServerObject::Close(Sa);
    TnxAbstractServerObject::Close(Sb);
  }
  TnxServerSession* Sa = nullptr;
  TnxServerSession* Sb = nullptr;
  TnxServerDatabase* Da = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxAbstractCursor* Ca = nullptr;
  TnxAbstractCursor* Cb = nullptr;
};

// Every row of the table, by its key, with its writer's name (what a reader outside any
// transaction sees: the committed rows only).
std::map<std::int32_t, std::string> Rows(TnxServerDatabase* aDb) {
  std::map<std::int32_t, std::string> rows;
  TnxAbstractCursor* c = nullptr;
  if (aDb->CursorOpen(c, "Trees", "", omReadOnly, smShared, 1000, false) != 0) return {{-1, "no cursor"}};
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 8);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0)
    rows[f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger()] = f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsString();
  TnxAbstractServerObject::Close(c);
  return rows;
}

// The rows as the folder's files hold them: read by an engine started anew over the folder.
std::map<std::int32_t, std::string> RowsInFiles(const std::string& aFolder) {
  TEngine again;
  TnxServerSession* s = again.Session();
  std::map<std::int32_t, std::string> rows = Rows(again.Database(s, aFolder));
  TnxAbstractServerObject::Close(s);
  return rows;
}

// Two sessions insert into one table at the same time, each in a fail-safe transaction; the first
// commits or rolls back while the second is inserting, and the second may insert a key the first
// holds. Whatever the order, a reader outside the transactions never sees uncommitted rows, the
// rolled-back session's rows are gone and the other's are whole, a key is refused to the second
// exactly when the first committed it, and a fresh engine reads the same rows from the files.
// Any change to how writers of one table lock each other has to keep all of this.
TEST(ServerCommit, TwoWritersOfOneTableKeepEachOthersRowsAndKeys) {
  struct TCase {
    bool FirstCommits;
    bool SameKey;
  };
  for (const TCase& k : {TCase{true, false}, TCase{false, false}, TCase{true, true}, TCase{false, true}}) {
    SCOPED_TRACE(std::string(k.FirstCommits ? "the first commits" : "the first rolls back") +
                 (k.SameKey ? ", one key in both" : ", keys apart"));
    TTempFolder folder;
    std::map<std::int32_t, std::string> expected;
    {
      TEngine e;
      TnxServerSession* owner = e.Session();
      TnxServerDatabase* odb = e.Database(owner, folder.Path);
      ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
      TTwoWriters w;
      ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path));
      TnxServerDatabase *da = w.Da, *db = w.Db;
      TnxAbstractCursor *ca = w.Ca, *cb = w.Cb;

      ASSERT_EQ(da->TransactionStart(true, false), 0u);
      for (std::int32_t id : {1, 2, 3}) {
        auto r = SampleRecord(ca->FieldsDescriptor(), id, "first");
        ASSERT_EQ(ca->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
      }
      EXPECT_TRUE(Rows(odb).empty()) << "a reader outside the transaction sees uncommitted rows";

      const std::vector<std::int32_t> secondKeys = {k.SameKey ? 2 : 12, 11, 13};
      std::vector<TnxErrorCode> inserted(secondKeys.size(), 1);
      TnxErrorCode committed = 1;
      std::atomic<bool> started{false};
      std::thread second([&] {
        nxSetThreadTimeout(0, true);
        if (db->TransactionStart(true, false) != 0) return;
        started = true;
        for (std::size_t i = 0; i < secondKeys.size(); ++i) {
          auto r = SampleRecord(cb->FieldsDescriptor(), secondKeys[i], "second");
          inserted[i] = cb->RecordInsert(nxltNoLock, r.data());
        }
        committed = db->TransactionCommit();
      });
      while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The second is inserting (or waits to): the first ends meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(k.FirstCommits ? da->TransactionCommit() : da->TransactionRollback(), 0u) << LastMessage();
      second.join();
      EXPECT_EQ(committed, 0u) << "the second's commit";

      if (k.FirstCommits)
        for (std::int32_t id : {1, 2, 3}) expected[id] = "first";
      for (std::size_t i = 0; i < secondKeys.size(); ++i) {
        const bool refused = k.SameKey && k.FirstCommits && i == 0;
        EXPECT_EQ(inserted[i], refused ? DBIERR_KEYVIOL : 0u) << "the second's insert of key " << secondKeys[i];
        if (!refused) expected[secondKeys[i]] = "second";
      }
      EXPECT_EQ(Rows(odb), expected);
      w.Close();
      TnxAbstractServerObject::Close(owner);
    }
    EXPECT_EQ(RowsInFiles(folder.Path), expected) << "what the files hold";
  }
}

// A unique index that ignores case: a second inserter's name equal to a kept one but for case is
// the same key. It waits for the first's end and is refused exactly when the first committed; in
// one transaction the second spelling is refused at once. The same with every insert writing at
// once, so the kept rows' claims compare keys as the index does, not by their bytes.
TEST(ServerCommit, KeysEqualButForCaseUnderAnIndexThatIgnoresCaseAreOneKeyForInserters) {
  for (const bool keep : {true, false}) {
    for (const bool firstCommits : {true, false}) {
      SCOPED_TRACE(std::string(keep ? "kept inserts" : "inserts written at once") +
                   (firstCommits ? ", the first commits" : ", the first rolls back"));
      nxSetKeptInserts(keep);
      TTempFolder folder;
      TEngine e;
      TnxServerSession* owner = e.Session();
      TnxServerDatabase* odb = e.Database(owner, folder.Path);
      auto d = SampleDictionary(false);
      auto* key = dynamic_cast<TnxCompKeyDescriptor*>(d->IndicesDescriptor()->AddIndex("ByName", 0, idNone, "")->KeyDescriptor());
      dynamic_cast<TnxTextKeyFieldDescriptor*>(key->Add(1, &TnxTextKeyFieldDescriptor::ItemClass()))->SetIgnoreCase(true);
      ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
      TTwoWriters w;
      ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path));
      TnxServerDatabase *da = w.Da, *db = w.Db;
      TnxAbstractCursor *ca = w.Ca, *cb = w.Cb;

      ASSERT_EQ(da->TransactionStart(true, false), 0u);
      auto lipa = SampleRecord(ca->FieldsDescriptor(), 1, "Lipa");
      ASSERT_EQ(ca->RecordInsert(nxltNoLock, lipa.data()), 0u) << LastMessage();
      auto again = SampleRecord(ca->FieldsDescriptor(), 2, "LIPA");
      EXPECT_EQ(ca->RecordInsert(nxltNoLock, again.data()), DBIERR_KEYVIOL) << "the same transaction";

      TnxErrorCode inserted = 1, committed = 1;
      std::atomic<bool> started{false};
      std::thread second([&] {
        nxSetThreadTimeout(0, true);
        if (db->TransactionStart(true, false) != 0) return;
        started = true;
        auto r = SampleRecord(cb->FieldsDescriptor(), 3, "lIPa");
        inserted = cb->RecordInsert(nxltNoLock, r.data());
        committed = db->TransactionCommit();
      });
      while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(firstCommits ? da->TransactionCommit() : da->TransactionRollback(), 0u) << LastMessage();
      second.join();
      EXPECT_EQ(inserted, firstCommits ? DBIERR_KEYVIOL : 0u) << "the second session's insert";
      EXPECT_EQ(committed, 0u);
      const std::map<std::int32_t, std::string> expected =
          firstCommits ? std::map<std::int32_t, std::string>{{1, "Lipa"}} : std::map<std::int32_t, std::string>{{3, "lIPa"}};
      EXPECT_EQ(Rows(odb), expected);
      w.Close();
      TnxAbstractServerObject::Close(owner);
    }
  }
  nxSetKeptInserts(true);
}

// What an insert lock lets through and what it keeps out. Session A inserts in a transaction
// (its row kept until its commit, under the insert lock); another session then tries, with a short
// deadline, one thing at a time. Inserters go beside it, a reader outside transactions reads
// without waiting and sees only committed rows; a reader inside a transaction and a writer holding
// the table's exclusive lock wait for A's end. Then the other way round: A's insert waits for a
// reader's shared lock and for a writer's exclusive lock held before it asked.
TEST(ServerCommit, AnInsertLockGoesBesideInsertersAndWaitsForReadersAndTableLockedWriters) {
  enum TOther { oInserter, oReaderOutside, oReaderInside, oTableWriter };
  struct TCase {
    TOther Other;
    bool OtherFirst;  // the other holds its lock before A's insert asks
    bool Waits;       // the later of the two waits (times out)
  };
  const TCase cases[] = {
      {oInserter, false, false},     {oReaderOutside, false, false}, {oReaderInside, false, true},
      {oTableWriter, false, true},   {oReaderInside, true, true},    {oTableWriter, true, true},
      {oInserter, true, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE("case " + std::to_string(int(k.Other)) + (k.OtherFirst ? ", the other first" : ", A first"));
    TTempFolder folder;
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    {
      TnxAbstractCursor* c = nullptr;
      ASSERT_EQ(odb->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
      auto r = SampleRecord(c->FieldsDescriptor(), 1, "committed");
      ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
      TnxAbstractServerObject::Close(c);
    }
    TnxServerSession* sa = e.Session(300);
    TnxServerSession* sb = e.Session(300);
    TnxServerDatabase* da = e.Database(sa, folder.Path, nullptr, omReadWrite, smShared, 300);
    TnxServerDatabase* db = e.Database(sb, folder.Path, nullptr, omReadWrite, smShared, 300);
    TnxAbstractCursor* ca = nullptr;
    TnxAbstractCursor* cb = nullptr;
    ASSERT_EQ(da->CursorOpen(ca, "Trees", "", omReadWrite, smShared, 300, false), 0u);
    ASSERT_EQ(db->CursorOpen(cb, "Trees", "", omReadWrite, smShared, 300, false), 0u);
    TnxFieldsDescriptor* f = ca->FieldsDescriptor();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 8);
    auto insertA = [&] {
      auto r = SampleRecord(f, 2, "A");
      return ca->RecordInsert(nxltNoLock, r.data());
    };
    // The other's step: 0 when it went through at once.
    auto other = [&]() -> TnxErrorCode {
      std::uint32_t n = 0;
      switch (k.Other) {
        case oInserter: {
          if (db->TransactionStart(true, false) != 0) return 1;
          auto r = SampleRecord(f, 3, "B");
          return cb->RecordInsert(nxltNoLock, r.data());
        }
        case oReaderOutside: {
          TnxErrorCode r = cb->GetRecordCount(n, false);
          EXPECT_EQ(n, 1u) << "a reader outside transactions sees committed rows only";
          return r;
        }
        case oReaderInside:
          if (db->TransactionStart(false, false) != 0) return 1;
          cb->SetToBegin();
          return cb->RecordGetNext(nxltNoLock, buf.data());
        case oTableWriter: {
          if (db->TransactionStart(true, false) != 0) return 1;
          auto r = SampleRecord(f, 4, "B");
          TnxErrorCode c = cb->RecordInsert(nxltNoLock, r.data());
          return c != 0 ? c : cb->GetRecordCount(n, false);
        }
      }
      return 1;
    };
    auto active = [](TnxServerDatabase* aDb) {
      std::int32_t level = 0;
      return aDb->TransactionGetLevel(level) == 0;
    };
    std::map<std::int32_t, std::string> expected{{1, "committed"}};
    if (k.OtherFirst) {
      ASSERT_EQ(other(), 0u) << LastMessage();
      ASSERT_EQ(da->TransactionStart(true, false), 0u);
      const TnxErrorCode a = insertA();
      EXPECT_EQ(a != 0, k.Waits) << LastMessage();
      if (active(db)) {
        ASSERT_EQ(db->TransactionCommit(), 0u) << LastMessage();
      }
      if (a != 0) {
        ASSERT_EQ(insertA(), 0u) << "once the other ended: " << LastMessage();
      }
    } else {
      ASSERT_EQ(da->TransactionStart(true, false), 0u);
      ASSERT_EQ(insertA(), 0u) << LastMessage();
      const TnxErrorCode b = other();
      EXPECT_EQ(b != 0, k.Waits) << LastMessage();
      if (b != 0 && active(db)) {
        ASSERT_EQ(db->TransactionRollback(), 0u);
      }
      if (b == 0 && active(db)) {
        ASSERT_EQ(db->TransactionCommit(), 0u) << LastMessage();
      }
    }
    EXPECT_EQ(Rows(odb).count(2), 0u) << "A's row is not seen before A's commit";
    ASSERT_EQ(da->TransactionCommit(), 0u) << LastMessage();
    expected[2] = "A";
    if (k.Other == oInserter) expected[3] = "B";
    if (k.Other == oTableWriter && k.OtherFirst) expected[4] = "B";
    EXPECT_EQ(Rows(odb), expected);
    TnxAbstractServerObject::Close(ca);
    TnxAbstractServerObject::Close(cb);
    TnxAbstractServerObject::Close(sa);
    TnxAbstractServerObject::Close(sb);
    TnxAbstractServerObject::Close(owner);
  }
}

// An inserter that then reads its table finds its rows where an insert that wrote at once would
// have put them, and its cursors where such inserts leave them (on the last row each inserted, in
// record order and on a key; a position set afterwards replaces it); a key kept twice, or
// committed already, is refused at its insert; a nested level started after kept rows takes back
// only its own rows. The same steps with every insert writing at once (nxSetKeptInserts(false))
// must answer the same, step for step.
TEST(ServerCommit, AnInsertersRowsAndCursorsAreAsIfItsInsertsHadWrittenAtOnce) {
  auto run = [](bool aKept) {
    nxSetKeptInserts(aKept);
    std::vector<std::string> trace;
    TTempFolder folder;
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    auto d = KeyedDictionary();
    EXPECT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    TnxAbstractCursor* c2 = nullptr;
    EXPECT_EQ(odb->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
    EXPECT_EQ(odb->CursorOpen(c2, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
    EXPECT_EQ(c->SwitchToIndex("ById", 0, false), 0u) << LastMessage();
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 8);
    auto insert = [&](TnxAbstractCursor* aCursor, std::int32_t aId, const char* aName) {
      auto r = SampleRecord(f, aId, aName);
      trace.push_back("insert " + std::to_string(aId) + ": " + std::to_string(aCursor->RecordInsert(nxltNoLock, r.data())));
    };
    auto step = [&](TnxAbstractCursor* aCursor, bool aNext, const char* aWho) {
      TnxErrorCode r = aNext ? aCursor->RecordGetNext(nxltNoLock, buf.data()) : aCursor->RecordGetPrior(nxltNoLock, buf.data());
      trace.push_back(std::string(aWho) + (aNext ? " next: " : " prior: ") + std::to_string(r) +
                      (r == 0 ? " " + std::to_string(f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger()) : ""));
    };
    auto tx = [&](const char* aWhat, TnxErrorCode aCode) { trace.push_back(std::string(aWhat) + ": " + std::to_string(aCode)); };
    insert(c, 10, "before");
    insert(c, 30, "before");
    tx("start", odb->TransactionStart(true, false));
    insert(c, 15, "kept");
    insert(c2, 25, "kept");
    insert(c, 20, "kept");
    insert(c, 20, "again");
    insert(c2, 30, "again");
    step(c, true, "keyed");
    step(c, false, "keyed");
    step(c, false, "keyed");
    step(c2, true, "ordered");
    step(c2, false, "ordered");
    std::uint32_t n = 0;
    tx("count", c->GetRecordCount(n, false));
    trace.push_back("records " + std::to_string(n));
    insert(c, 40, "kept");
    tx("commit", odb->TransactionCommit());
    step(c, true, "keyed");
    tx("start", odb->TransactionStart(true, false));
    insert(c, 50, "kept");
    insert(c2, 55, "kept");
    // A position set after a kept insert is the one the cursor keeps.
    c2->SetToBegin();
    step(c2, true, "ordered from the start");
    insert(c2, 57, "kept");
    tx("nested", odb->TransactionStart(false, false));
    insert(c, 60, "nested");
    tx("nested rollback", odb->TransactionRollback());
    insert(c, 70, "kept");
    tx("commit", odb->TransactionCommit());
    step(c, false, "keyed");
    step(c2, false, "ordered");
    tx("start", odb->TransactionStart(true, false));
    insert(c, 80, "gone");
    insert(c2, 90, "gone");
    tx("rollback", odb->TransactionRollback());
    TnxAbstractServerObject::Close(c);
    TnxAbstractServerObject::Close(c2);
    for (const auto& [id, name] : Rows(odb)) trace.push_back("row " + std::to_string(id) + " " + name);
    TnxAbstractServerObject::Close(owner);
    nxSetKeptInserts(true);
    return trace;
  };
  const std::vector<std::string> atOnce = run(false);
  const std::vector<std::string> kept = run(true);
  EXPECT_EQ(kept, atOnce);
  // What the steps must show whichever way (so that both ways agreeing is no agreement on nothing).
  auto has = [&](const std::string& aLine) { return std::find(kept.begin(), kept.end(), aLine) != kept.end(); };
  EXPECT_TRUE(has("keyed next: 0 25")) << "the keyed cursor stands on 20, its last insert, and sees the other's 25";
  EXPECT_TRUE(has("keyed prior: 0 15"));
  EXPECT_TRUE(has("ordered next: 0 20")) << "the other cursor stands on 25, in the order the rows were added";
  EXPECT_TRUE(has("records 5"));
  EXPECT_TRUE(has("ordered from the start next: 0 10"));
  EXPECT_TRUE(has("insert 20: 9729") && has("insert 30: 9729")) << "both refusals at the insert";
  EXPECT_TRUE(has("row 55 kept") && has("row 70 kept") && !has("row 60 nested") && !has("row 80 gone"));
}

// Transactions that insert more rows than are kept for a table: the rows go in under the
// exclusive lock and the inserts go on the ordinary way. Two such inserters side by side: the
// first to pass the bound waits for the other's end, and the other keeps its rows past the bound
// instead of waiting too (no deadlock refused to either); every row of both is there.
TEST(ServerCommit, InsertersPastTheBoundOfKeptRowsWriteThemAndNeverWaitForEachOther) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* owner = e.Session();
  TnxServerDatabase* odb = e.Database(owner, folder.Path);
  ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
  constexpr int kRows = int(nxKeptInsertsPerTable) + 50;
  TnxServerSession* ss[2] = {e.Session(), e.Session()};
  TnxServerDatabase* dbs[2] = {e.Database(ss[0], folder.Path), e.Database(ss[1], folder.Path)};
  TnxAbstractCursor* cs[2] = {};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(dbs[i]->CursorOpen(cs[i], "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  std::string errors[2];
  std::atomic<int> inserted{0};
  auto work = [&](int aWho) {
    nxSetThreadTimeout(0, true);
    if (dbs[aWho]->TransactionStart(true, false) != 0) {
      errors[aWho] = "start";
      return;
    }
    for (int k = 0; k < kRows && errors[aWho].empty(); ++k) {
      auto r = SampleRecord(cs[aWho]->FieldsDescriptor(), aWho * 10000 + k, aWho ? "second" : "first");
      if (cs[aWho]->RecordInsert(nxltNoLock, r.data()) != 0) errors[aWho] = "insert " + std::to_string(k) + ": " + LastMessage();
      ++inserted;
      // The second waits short of the bound until the first has reached it (its next insert
      // then waits for the exclusive lock, which the second holds up), then passes it too.
      if (aWho == 1 && k == int(nxKeptInsertsPerTable) - 10) {
        while (inserted.load() < k + 1 + int(nxKeptInsertsPerTable)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (errors[aWho].empty() && dbs[aWho]->TransactionCommit() != 0) errors[aWho] = "commit: " + LastMessage();
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  const std::map<std::int32_t, std::string> rows = Rows(odb);
  EXPECT_EQ(rows.size(), std::size_t(2 * kRows));
  EXPECT_EQ(rows.count(kRows - 1), 1u);
  EXPECT_EQ(rows.count(10000 + kRows - 1), 1u);
  for (int i = 0; i < 2; ++i) TnxAbstractServerObject::Close(cs[i]);
  for (int i = 0; i < 2; ++i) TnxAbstractServerObject::Close(ss[i]);
  TnxAbstractServerObject::Close(owner);
}

// A process killed beside inserters of one table: one committed, one rolled back, one whose rows
// were written into the table by its read (it holds the table's exclusive lock, uncommitted), one
// whose insert waits for that lock. The files hold the committed rows only.
TEST(ServerCommit, AKillBesideInsertersKeepsOnlyTheCommittedRows) {
  TTempFolder folder;
  {
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    TnxAbstractServerObject::Close(owner);
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    TEngine e;
    TnxServerDatabase* dbs[4];
    TnxAbstractCursor* cs[4];
    for (int i = 0; i < 4; ++i) {
      dbs[i] = e.Database(e.Session(), folder.Path);
      if (dbs[i]->CursorOpen(cs[i], "Trees", "", omReadWrite, smShared, 10000, false) != 0) ::_exit(2);
      if (dbs[i]->TransactionStart(true, false) != 0) ::_exit(3);
    }
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) {
        auto r = SampleRecord(cs[i]->FieldsDescriptor(), i * 10 + k, "child");
        if (cs[i]->RecordInsert(nxltNoLock, r.data()) != 0) ::_exit(4);
      }
    if (dbs[0]->TransactionCommit() != 0) ::_exit(5);
    if (dbs[1]->TransactionRollback() != 0) ::_exit(6);
    std::uint32_t n = 0;
    if (cs[2]->GetRecordCount(n, false) != 0 || n != 6) ::_exit(7);
    std::thread([&] {
      auto r = SampleRecord(cs[3]->FieldsDescriptor(), 30, "child");
      cs[3]->RecordInsert(nxltNoLock, r.data());
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char one = 1;
    if (::write(ready[1], &one, 1) != 1) ::_exit(8);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char one = 0;
  const bool reached = ::read(ready[0], &one, 1) == 1;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ASSERT_TRUE(reached) << "the child ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::map<std::int32_t, std::string> expected{{0, "child"}, {1, "child"}, {2, "child"}};
  EXPECT_EQ(RowsInFiles(folder.Path), expected);
}

// The engine counts what writers of one table wait for: a transaction lock held by another
// transaction (each wait once, for as long as it lasted; a lock granted at once is no wait), and
// the flush of a commit's group (every commit on disk has one).
TEST(ServerCommit, WaitsForATablesLockAndForAGroupFlushAreCounted) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* owner = e.Session();
  TnxServerDatabase* odb = e.Database(owner, folder.Path);
  auto d = SampleDictionary(false);
  ASSERT_EQ(odb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TTwoWriters w;
  ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path));
  TnxServerDatabase *da = w.Da, *db = w.Db;
  TnxAbstractCursor *ca = w.Ca, *cb = w.Cb;
  TnxBufferManager* cache = e.Engine->BufferManager();

  // A commit not asked to be fail-safe, alone: no lock wait; it goes through the folder's journal
  // as every commit does, so it waits for its group's flush.
  const std::uint64_t waits0 = e.Engine->TableLockWaits(), lockNs0 = e.Engine->TableLockWaitNs();
  const std::uint64_t groupNs0 = cache->GroupCommitWaitNs();
  ASSERT_EQ(da->TransactionStart(false, false), 0u);
  auto r0 = SampleRecord(ca->FieldsDescriptor(), 1, "plain");
  ASSERT_EQ(ca->RecordInsert(nxltNoLock, r0.data()), 0u) << LastMessage();
  ASSERT_EQ(da->TransactionCommit(), 0u) << LastMessage();
  EXPECT_EQ(e.Engine->TableLockWaits(), waits0);
  EXPECT_EQ(e.Engine->TableLockWaitNs(), lockNs0);
  EXPECT_GT(cache->GroupCommitWaitNs(), groupNs0);

  // A holds the table's exclusive lock (an insert alone takes an insert lock, which B's insert
  // would share: A's count of the table needs the exclusive one); B's insert waits for A's
  // commit, which comes 200 ms after B asked.
  ASSERT_EQ(da->TransactionStart(true, false), 0u);
  auto ra = SampleRecord(ca->FieldsDescriptor(), 2, "first");
  ASSERT_EQ(ca->RecordInsert(nxltNoLock, ra.data()), 0u) << LastMessage();
  std::uint32_t countA = 0;
  ASSERT_EQ(ca->GetRecordCount(countA, false), 0u) << LastMessage();
  EXPECT_EQ(countA, 2u);
  EXPECT_EQ(e.Engine->TableLockWaits(), waits0) << "a lock granted at once is no wait";
  TnxServerRootTable* table = nullptr;
  {
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    ASSERT_EQ(odb->sdGetTable(t, "Trees", "", false, ro, false), 0u);
    table = t->Root();
  }
  auto queued = [table] {
    TnxPadlockGuard g(table->srtTransLinksPadlock);
    return table->srtTransLinksPendingHead != nullptr || table->srtTransLinksPendingUpgrade != nullptr;
  };
  std::int64_t insertNs = 0;
  TnxErrorCode bInsert = 1, bCommit = 1;
  std::thread b([&] {
    nxSetThreadTimeout(0, true);
    if (db->TransactionStart(true, false) != 0) return;
    auto rb = SampleRecord(cb->FieldsDescriptor(), 3, "second");
    const auto start = std::chrono::steady_clock::now();
    bInsert = cb->RecordInsert(nxltNoLock, rb.data());
    insertNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    bCommit = bInsert == 0 ? db->TransactionCommit() : db->TransactionRollback();
  });
  // The 200 ms are counted from B's request in the table's queue, not from B's start: a loaded
  // machine may hold B back before it asks. The minute only bounds a hang.
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !queued() && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(queued()) << "B's insert did not wait for A's lock";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::uint64_t groupNs1 = cache->GroupCommitWaitNs();
  ASSERT_EQ(da->TransactionCommit(), 0u) << LastMessage();
  EXPECT_GT(cache->GroupCommitWaitNs(), groupNs1) << "A's fail-safe commit waited for its group's flush";
  b.join();
  ASSERT_EQ(bInsert, 0u);
  ASSERT_EQ(bCommit, 0u);
  EXPECT_EQ(e.Engine->TableLockWaits(), waits0 + 1);
  const std::uint64_t waited = e.Engine->TableLockWaitNs() - lockNs0;
  EXPECT_GE(waited, std::uint64_t(100'000'000)) << "B waited about 200 ms for A's commit";
  EXPECT_LE(waited, std::uint64_t(insertNs)) << "the wait lies inside B's insert";
  EXPECT_EQ(CountRecords(odb, "Trees"), 3);
  w.Close();
  TnxAbstractServerObject::Close(owner);
}

// Sessions inserting into "Trees", each in its own fail-safe transaction, with a cursor whose
// calls wait up to aTimeout.
struct TInserters {
  void Open(TEngine& e, const std::string& aPath, int aCount, std::uint32_t aTimeout) {
    for (int i = 0; i < aCount; ++i) {
      S.push_back(e.Session(aTimeout));
      D.push_back(e.Database(S.back(), aPath, nullptr, omReadWrite, smShared, aTimeout));
      C.push_back(nullptr);
      ASSERT_EQ(D.back()->CursorOpen(C.back(), "Trees", "", omReadWrite, smShared, aTimeout, false), 0u);
    }
  }
  void Close() {
    for (TnxAbstractCursor* c : C) TnxAbstractServerObject::Close(c);
    for (TnxServerSession* s : S) TnxAbstractServerObject::Close(s);
  }
  TnxErrorCode Insert(int aWho, std::int32_t aId) {
    auto r = SampleRecord(C[aWho]->FieldsDescriptor(), aId, std::string(1, char('A' + aWho)));
    return C[aWho]->RecordInsert(nxltNoLock, r.data());
  }
  // A read of the table in the transaction: it needs the exclusive lock over the insert lock.
  TnxErrorCode Read(int aWho) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(C[aWho]->FieldsDescriptor()->RecordLength()) + 8);
    C[aWho]->SetToBegin();
    return C[aWho]->RecordGetNext(nxltNoLock, buf.data());
  }
  std::vector<TnxServerSession*> S;
  std::vector<TnxServerDatabase*> D;
  std::vector<TnxAbstractCursor*> C;
};

// Whether aCount transactions wait for others (a claim or an upgrade) within a minute (a bound of a
// hang only: a loaded machine may start the waiting threads late).
bool WaitsBegun(std::size_t aCount) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (TnxTransactionWaits::Count() < aCount) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Inserters whose waits close a circle: each keeps a key that another then inserts (its claim
// waits for the key's owner), or reads the table, which upgrades its insert lock to the
// exclusive one and waits for the other inserters. Before the insert lock an inserter waited for
// the first one's exclusive lock and no such circle arose; now the request that would close it is
// refused at once with the engine's deadlock (10255, as a second upgrade of one table is), its
// transaction is left to its rollback (a commit is refused with the same code), and the others go
// on and commit: nobody waits until the deadline (the sessions' 5 s would end such a wait with
// 10249). A chain of waits that is no circle is no deadlock: each waits, and goes on once its
// owner rolls back.
TEST(ServerCommit, InsertersWaitingForEachOtherInACircleAreRefusedAsADeadlock) {
  constexpr int kRead = -1;
  struct TAct {
    int Who;
    std::int32_t Key;  // kRead: a read of the table
    TnxErrorCode Result;
  };
  struct TEnd {
    int Who;
    bool Commit;
  };
  struct TCase {
    const char* Name;
    int Sessions;
    std::vector<TAct> Waits;  // each in a thread of its own, one after the other has begun waiting
    int Refused;              // the session whose request closes the circle (-1: none)
    TAct Closing;
    std::vector<TEnd> Ends;  // in this order, after the refused one rolled back
    std::map<std::int32_t, std::string> Rows;
  };
  // Session i keeps key 10 * (i + 1) first.
  const TCase cases[] = {
      {"a circle of two", 2, {{0, 20, 0}}, 1, {1, 10, DBIERR_DEADLOCK}, {{0, true}}, {{10, "A"}, {20, "A"}}},
      {"a circle of three", 3, {{0, 20, DBIERR_KEYVIOL}, {1, 30, 0}}, 2, {2, 10, DBIERR_DEADLOCK},
       {{1, true}, {0, true}}, {{10, "A"}, {20, "B"}, {30, "B"}}},
      {"a circle through an upgrade, closed by a claim", 2, {{0, kRead, 0}}, 1, {1, 10, DBIERR_DEADLOCK},
       {{0, true}}, {{10, "A"}}},
      {"a circle through an upgrade, closed by the upgrade", 2, {{1, 10, 0}}, 0, {0, kRead, DBIERR_DEADLOCK},
       {{1, true}}, {{10, "B"}, {20, "B"}}},
      {"a chain that is no circle", 3, {{1, 10, 0}, {2, 20, 0}}, -1, {}, {{0, false}, {1, false}, {2, true}},
       {{20, "C"}, {30, "C"}}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TTempFolder folder;
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    TInserters w;
    ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, k.Sessions, 5000));
    for (int i = 0; i < k.Sessions; ++i) {
      ASSERT_EQ(w.D[i]->TransactionStart(true, false), 0u);
      ASSERT_EQ(w.Insert(i, 10 * (i + 1)), 0u) << LastMessage();
    }
    auto act = [&](const TAct& a) { return a.Key == kRead ? w.Read(a.Who) : w.Insert(a.Who, a.Key); };
    std::vector<TnxErrorCode> results(k.Waits.size(), 1);
    std::map<int, std::thread> threads;
    for (std::size_t i = 0; i < k.Waits.size(); ++i) {
      threads[k.Waits[i].Who] = std::thread([&, i] {
        nxSetThreadTimeout(0, true);
        results[i] = act(k.Waits[i]);
      });
      ASSERT_TRUE(WaitsBegun(i + 1)) << "wait " << i << " has not begun";
    }
    if (k.Refused >= 0) {
      EXPECT_EQ(act(k.Closing), k.Closing.Result) << LastMessage();
      EXPECT_EQ(w.D[k.Refused]->TransactionCommit(), DBIERR_DEADLOCK) << "only the rollback is left";
      EXPECT_EQ(w.D[k.Refused]->TransactionRollback(), 0u);
    }
    for (const TEnd& end : k.Ends) {
      if (auto t = threads.find(end.Who); t != threads.end()) t->second.join();
      EXPECT_EQ(end.Commit ? w.D[end.Who]->TransactionCommit() : w.D[end.Who]->TransactionRollback(), 0u)
          << "session " << end.Who << ": " << LastMessage();
    }
    for (auto& [who, t] : threads)
      if (t.joinable()) t.join();
    for (std::size_t i = 0; i < k.Waits.size(); ++i)
      EXPECT_EQ(results[i], k.Waits[i].Result) << "the wait of session " << k.Waits[i].Who;
    EXPECT_EQ(TnxTransactionWaits::Count(), 0u);
    EXPECT_EQ(Rows(odb), k.Rows);
    w.Close();
    TnxAbstractServerObject::Close(owner);
  }
}

// A journal whose next FinalizeJournal fails as a full disk would. It gathers nothing ahead, so
// that a commit writes it before its tables' brackets open (a group's flush writes it after the
// commit has let its tables go).
std::atomic<int> gFailingJournals{0};
class TFailingJournal : public Tnx1xRollbackJournalEngine {
public:
  using Tnx1xRollbackJournalEngine::Tnx1xRollbackJournalEngine;
  bool CanGatherAhead() const override { return false; }
  void FinalizeJournal() override {
    if (gFailingJournals.fetch_sub(1) > 0) throw EnxServerException(DBIERR_WRITEERR, std::string("No room left"));
    Tnx1xRollbackJournalEngine::FinalizeJournal();
  }
};
std::unique_ptr<TnxBaseJournalEngine> CreateFailing(const std::string& aFileName) {
  return std::make_unique<TFailingJournal>(aFileName);
}
const TnxJournalEngineClass gFailingClass{"TFailingJournal", &CreateFailing, &CheckGated};

// The same journal gathering its records as a group's member does: the group's flush writes it
// after the commit's blocks became the committed images.
class TFailingGroupJournal : public TFailingJournal {
public:
  using TFailingJournal::TFailingJournal;
  bool CanGatherAhead() const override { return Tnx1xRollbackJournalEngine::CanGatherAhead(); }
};
std::unique_ptr<TnxBaseJournalEngine> CreateFailingGroup(const std::string& aFileName) {
  return std::make_unique<TFailingGroupJournal>(aFileName);
}
const TnxJournalEngineClass gFailingGroupClass{"TFailingGroupJournal", &CreateFailingGroup, &CheckGated};

// One of the failing journals installed for a scope; at its end no failure is left armed and the
// journal class is the one before.
class TFailingJournalScope {
public:
  explicit TFailingJournalScope(const TnxJournalEngineClass& aClass) : FClass(aClass), FSaved(nxJournalEngineClass()) {
    nxRegisterJournalEngineClass(FClass);
    nxSetJournalEngineClass(&FClass);
  }
  ~TFailingJournalScope() {
    gFailingJournals = 0;
    nxSetJournalEngineClass(FSaved);
    nxUnregisterJournalEngineClass(FClass);
  }

private:
  const TnxJournalEngineClass& FClass;
  const TnxJournalEngineClass* FSaved;
};

// A commit that fails after its kept rows went into the table (its journal cannot be written)
// leaves only its rollback, and lets the table's write turn go at once: another inserter of the
// table commits before the failed one rolls back (it waited for the turn until its deadline
// before, and got 10249), the failed one's keys stay its own until its rollback, and the files
// hold the committed rows alone.
TEST(ServerCommit, AFailedCommitOfKeptRowsLetsAnotherInserterCommitBeforeItsRollback) {
  TTempFolder folder;
  std::map<std::int32_t, std::string> expected{{11, "B"}, {12, "B"}};
  {
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    TFailingJournalScope journals(gFailingClass);
    TInserters w;
    ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, 3, 500));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(w.D[i]->TransactionStart(true, false), 0u);
    for (std::int32_t id : {1, 2}) ASSERT_EQ(w.Insert(0, id), 0u) << LastMessage();
    for (std::int32_t id : {11, 12}) ASSERT_EQ(w.Insert(1, id), 0u) << LastMessage();
    gFailingJournals = 1;
    EXPECT_EQ(w.D[0]->TransactionCommit(), DBIERR_WRITEERR) << LastMessage();
    EXPECT_NE(w.D[0]->TransactionCommit(), 0u) << "a failed commit is not asked again";
    EXPECT_EQ(w.D[1]->TransactionCommit(), 0u) << "the other inserter's commit: " << LastMessage();
    EXPECT_EQ(Rows(odb), expected);
    // The failed one's keys are its own until its rollback: a third inserter's claim waits.
    ASSERT_EQ(w.D[2]->TransactionStart(true, false), 0u);
    EXPECT_EQ(w.Insert(2, 1), DBIERR_LOCKTIMEOUT);
    EXPECT_EQ(w.D[2]->TransactionRollback(), 0u);
    EXPECT_EQ(w.D[0]->TransactionRollback(), 0u);
    EXPECT_EQ(Rows(odb), expected);
    // Rolled back, the first commits its rows anew.
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    ASSERT_EQ(w.Insert(0, 1), 0u) << LastMessage();
    ASSERT_EQ(w.D[0]->TransactionCommit(), 0u) << LastMessage();
    expected[1] = "A";
    EXPECT_EQ(Rows(odb), expected);
    w.Close();
    TnxAbstractServerObject::Close(owner);
  }
  EXPECT_EQ(RowsInFiles(folder.Path), expected) << "what the files hold";
}

// A fail-safe commit that joined a group whose flush fails (its journal cannot be written after
// the commit's blocks became the committed images) answers the failure, and asked again it
// answers that the transaction is corrupted, never 0 for nothing written: only its rollback is
// left. Kept and written at once alike.
TEST(ServerCommit, ACommitWhoseGroupFlushFailedIsNotAnsweredAsCommittedWhenAskedAgain) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept inserts" : "inserts written at once");
    nxSetKeptInserts(keep);
    TTempFolder folder;
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    struct TKeptAgain {
      ~TKeptAgain() { nxSetKeptInserts(true); }
    } keptAgain;
    TFailingJournalScope journals(gFailingGroupClass);
    TInserters w;
    ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, 1, 500));
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    ASSERT_EQ(w.Insert(0, 1), 0u) << LastMessage();
    gFailingJournals = 1;
    EXPECT_EQ(w.D[0]->TransactionCommit(), DBIERR_WRITEERR) << LastMessage();
    EXPECT_EQ(w.D[0]->TransactionCommit(), DBIERR_NX_TRANSCORRUPTED) << "a failed commit asked again";
    EXPECT_EQ(w.D[0]->TransactionRollback(), 0u) << LastMessage();
    // The table's file that could not be written takes no further change until it is recovered.
    // (A kept row is refused at its commit, a row written at once at its insert.)
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    const TnxErrorCode inserted = w.Insert(0, 2);
    EXPECT_NE(inserted == 0 ? w.D[0]->TransactionCommit() : inserted, 0u);
    EXPECT_EQ(w.D[0]->TransactionRollback(), 0u) << LastMessage();
    w.Close();
    TnxAbstractServerObject::Close(owner);
  }
}

// A transaction at the bound of kept rows whose wait for the table's exclusive lock (held off by
// another inserter) times out fails its insert with that timeout at once, with the lock's reason,
// instead of asking for the lock once more the ordinary way; it keeps its rows and goes on once
// the other has ended.
TEST(ServerCommit, AnInserterAtTheBoundWhoseLockTimesOutFailsWithThatTimeout) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* owner = e.Session();
  TnxServerDatabase* odb = e.Database(owner, folder.Path);
  ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
  TInserters w;
  ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, 2, 300));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(w.D[i]->TransactionStart(true, false), 0u);
  ASSERT_EQ(w.Insert(1, 100000), 0u) << LastMessage();
  const int kKept = int(nxKeptInsertsPerTable);
  for (int k = 0; k < kKept; ++k) ASSERT_EQ(w.Insert(0, k), 0u) << LastMessage();
  const std::uint64_t waits = e.Engine->TableLockWaits();
  EXPECT_EQ(w.Insert(0, kKept), DBIERR_LOCKTIMEOUT);
  EXPECT_NE(LastMessage().find("exclusive transaction lock upgrade"), std::string::npos) << LastMessage();
  EXPECT_EQ(e.Engine->TableLockWaits(), waits + 1) << "one wait for the lock, not two";
  ASSERT_EQ(w.D[1]->TransactionCommit(), 0u) << LastMessage();
  ASSERT_EQ(w.Insert(0, kKept), 0u) << LastMessage();
  ASSERT_EQ(w.D[0]->TransactionCommit(), 0u) << LastMessage();
  EXPECT_EQ(Rows(odb).size(), std::size_t(kKept + 2));
  w.Close();
  TnxAbstractServerObject::Close(owner);
}

}  // namespace

namespace {

// A table file whose writes after a group's journal fail while armed, as a full or failing disk
// would fail them (the blocks written ahead of the journal still go).
std::atomic<bool> gFailTableWrites{false};
class TFailingTableFile : public TnxOverlappedWin32File {
public:
  static std::unique_ptr<TnxBaseFile> Make() { return std::make_unique<TFailingTableFile>(); }
  void WriteGathered(const TnxGatheredWrites& aWrites, TGatheredPart aPart) override {
    if (gFailTableWrites.load() && aPart != gpPastEnd && !IsTemporary())
      throw EnxServerException(DBIERR_WRITEERR, std::string("The disk refused the write"));
    TnxOverlappedWin32File::WriteGathered(aWrites, aPart);
  }
};

}  // namespace

// A group commit whose journal is complete on disk when its table write fails is durable:
// recovery completes it from the journal. Its member is told it committed (a client told it
// failed would write its rows twice), other sessions read its rows, the table takes no further
// change until the folder is recovered (a retry is refused), and after a restart the rows are
// there, once.
TEST(ServerCommit, ACommitWhoseJournalIsOnDiskIsAnsweredCommittedThoughItsTableWriteFails) {
  TTempFolder folder;
  const TnxBaseFile::TnxFileFactory saved = TnxBaseFile::TableFileClass();
  struct TRestore {
    TnxBaseFile::TnxFileFactory Saved;
    ~TRestore() {
      gFailTableWrites = false;
      TnxBaseFile::SetTableFileClass(Saved);
    }
  } restore{saved};
  TnxBaseFile::SetTableFileClass(&TFailingTableFile::Make);
  std::map<std::int32_t, std::string> committed;
  {
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    TInserters w;
    ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, 2, 2000));
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    ASSERT_EQ(w.Insert(0, 1), 0u);
    ASSERT_EQ(w.D[0]->TransactionCommit(), 0u) << LastMessage();
    committed = Rows(odb);
    const std::uint64_t flushes = e.Engine->BufferManager()->GroupCommitFlushes();
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    for (std::int32_t id = 2; id <= 4; ++id) ASSERT_EQ(w.Insert(0, id), 0u);
    gFailTableWrites = true;
    EXPECT_EQ(w.D[0]->TransactionCommit(), 0u) << LastMessage();
    gFailTableWrites = false;
    ASSERT_GT(e.Engine->BufferManager()->GroupCommitFlushes(), flushes) << "the commit went through a group";
    EXPECT_NE(w.D[0]->TransactionRollback(), 0u) << "nothing is left to roll back";
    for (std::int32_t id = 2; id <= 4; ++id) committed[id] = "A";
    EXPECT_EQ(Rows(w.D[1]), committed) << "another session reads the committed rows";
    // A retry of the rows (or any other change of the table) is refused until recovery.
    ASSERT_EQ(w.D[1]->TransactionStart(true, false), 0u);
    TnxErrorCode retried = w.Insert(1, 5);
    if (retried == 0) retried = w.D[1]->TransactionCommit();
    EXPECT_NE(retried, 0u);
    w.D[1]->TransactionRollback();
    w.Close();
    TnxAbstractServerObject::Close(owner);
  }
  EXPECT_EQ(RowsInFiles(folder.Path), committed) << "what recovery made of the files";
}

// A cancel (a stopping server cancels every running call) tells the truth about a commit: one
// that was cancelled before it began is not committed; one that the cancel reached while its
// journal was being written, and that went on to the disk, is answered committed, not
// "cancelled", and its rows are there after a restart.
TEST(ServerCommit, ACancelledCommitIsNotCommittedAndACommittedOneIsNotAnsweredCancelled) {
  TTempFolder folder;
  std::map<std::int32_t, std::string> committed;
  {
    TEngine e;
    TnxServerSession* owner = e.Session();
    TnxServerDatabase* odb = e.Database(owner, folder.Path);
    ASSERT_NO_FATAL_FAILURE(BuildKeyedTrees(odb));
    TInserters w;
    ASSERT_NO_FATAL_FAILURE(w.Open(e, folder.Path, 1, 5000));
    // Cancelled while idle: the commit that comes next is refused before it begins.
    ASSERT_EQ(w.D[0]->TransactionStart(true, false), 0u);
    ASSERT_EQ(w.Insert(0, 1), 0u);
    w.S[0]->Failed(false);
    EXPECT_EQ(w.D[0]->TransactionCommit(), DBIERR_NX_TIMEOUT);
    EXPECT_EQ(Rows(odb), committed) << "a commit answered cancelled left rows";
    w.D[0]->TransactionRollback();

    // Cancelled while its journal is being written.
    TGatedJournals gated;
    TGate& gate = gated.Gate;
    std::promise<TnxErrorCode> answer;
    std::thread t([&] {
      nxSetThreadTimeout(0, true);
      TnxErrorCode r = w.D[0]->TransactionStart(true, false);
      for (std::int32_t id = 2; id <= 3 && r == 0; ++id) r = w.Insert(0, id);
      if (r == 0) r = w.D[0]->TransactionCommit();
      answer.set_value(r);
    });
    ASSERT_TRUE(gate.WaitEntered());
    w.S[0]->Failed(false);
    gate.Release();
    std::future<TnxErrorCode> got = answer.get_future();
    const TnxErrorCode r = got.get();
    t.join();
    committed = Rows(odb);
    if (r == 0) {
      EXPECT_EQ(committed, (std::map<std::int32_t, std::string>{{2, "A"}, {3, "A"}}));
    } else {
      EXPECT_TRUE(committed.empty()) << "answered " << r << " but committed";
      w.D[0]->TransactionRollback();
    }
    EXPECT_EQ(r, 0u) << "a commit on disk answered " << r << ": " << LastMessage();
    w.Close();
    TnxAbstractServerObject::Close(owner);
  }
  EXPECT_EQ(RowsInFiles(folder.Path), committed);
}
