#include <gtest/gtest.h>

#include "engine/storage/tests/BufferManagerTestAccess.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TTwoTables {
  TTempFolder Dir;
  TTestDatabase Db{Dir.Path};
  TTestTable F{Db, "f.nx1"};
  TTestTable G{Db, "g.nx1"};
  std::atomic<std::int32_t> OlderImages{0};
  TTwoTables() {
    for (TTestTable* t : {&F, &G}) {
      t->Create();
      t->File->SetSnapshotBlockCount(&OlderImages);
      auto tr = Db.Begin(false);
      auto ha = t->Main->HeaderAccess(tr.get(), true);
      for (int i = 1; i <= 3; ++i) {
        TnxBlockHold h;
        h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
        h.Block[16] = 'a';
      }
      ha.reset();
      tr->Commit();
    }
  }
  static char Read(TTestTable& t, TnxBaseTransaction* aTrans, TnxBlockNumber n = 1) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(aTrans, n, 0, false, h.Method);
    return static_cast<char>(h.Block[16]);
  }
  void Commit(std::vector<TTestTable*> aTables, char c) {
    auto tr = Db.Begin(false);
    for (TTestTable* t : aTables) {
      TnxBlockHold h;
      h.Block = t->Main->GetBlock(tr.get(), 1, 0, true, h.Method);
      h.Block[16] = c;
    }
    tr->Commit();
  }
  static int Links(TTestTable& t) {
    int n = 0;
    for (TnxFileSnapShotLink* l = TnxBufferManagerTestAccess::FirstSnapShotLink(*t.File); l; l = TnxBufferManagerTestAccess::NextSnapShotLinkOfFile(*l)) ++n;
    return n;
  }
};

}  // namespace

TEST(Snapshots, ASnapshotKeepsWhatItFirstSaw) {
  TTwoTables w;
  auto s = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'a');
  w.Commit({&w.F}, 'b');
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'a');
  EXPECT_EQ(TTwoTables::Read(w.F, nullptr), 'b');
  auto s2 = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.F, s2.get()), 'b');
  // A snapshot that first looks at a file after a commit sees the commit.
  EXPECT_EQ(TTwoTables::Read(w.G, s.get()), 'a');
  w.Commit({&w.F}, 'c');
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'a');
  EXPECT_EQ(TTwoTables::Read(w.F, s2.get()), 'b');
  s->Rollback();
  s2->Rollback();
}

TEST(Snapshots, ACommitOverTwoFilesLinksEverySnapshotThatSawOneOfThem) {
  TTwoTables w;
  auto s = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.G, s.get()), 'a');
  EXPECT_EQ(TTwoTables::Links(w.F), 0);
  w.Commit({&w.F}, 'x');  // one file: no links are added
  EXPECT_EQ(TTwoTables::Links(w.F), 0);
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'x');  // first look after that commit
  auto t = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.G, t.get()), 'a');
  w.Commit({&w.F, &w.G}, 'y');
  // t had looked at G only, and keeps the state before the commit in F as well.
  EXPECT_EQ(TTwoTables::Read(w.F, t.get()), 'x');
  EXPECT_EQ(TTwoTables::Read(w.G, t.get()), 'a');
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'x');
  t->Rollback();
  s->Rollback();
}

TEST(Snapshots, IdentifiersAndTheRegistry) {
  TTwoTables w;
  std::vector<std::unique_ptr<TTestTransaction>> snaps;
  for (int i = 0; i < 9; ++i) {
    snaps.push_back(w.Db.Begin(false, true));
    EXPECT_EQ(snaps.back()->SnapshotID(), static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(w.Db.BufMgr.SnapShotFlags().size(), 2u);
  EXPECT_EQ(w.Db.BufMgr.ActiveSnapShotCount(), 9u);
  EXPECT_EQ(TTwoTables::Read(w.G, snaps[8].get()), 'a');
  w.Commit({&w.F, &w.G}, 'n');
  EXPECT_EQ(TnxBufferManagerTestAccess::SnapShotFlags(*w.F.File).size(), 2u);
  EXPECT_EQ(TnxBufferManagerTestAccess::SnapShotFlags(*w.F.File)[1] & 1, 1);
  EXPECT_EQ(TTwoTables::Read(w.F, snaps[8].get()), 'a');
  // A freed identifier is taken again at once.
  snaps[3]->Rollback();
  snaps[3].reset();
  auto again = w.Db.Begin(false, true);
  EXPECT_EQ(again->SnapshotID(), 3u);
  again->Rollback();
  again.reset();
  for (auto& s : snaps)
    if (s) {
      s->Rollback();
      s.reset();
    }
  EXPECT_TRUE(w.Db.BufMgr.SnapShotFlags().empty());
  EXPECT_EQ(w.Db.BufMgr.ActiveSnapShotCount(), 0u);
  auto first = w.Db.Begin(false, true);
  EXPECT_EQ(first->SnapshotID(), 0u);
  first->Rollback();
}

TEST(Snapshots, TheBlockCountOfTheFirstLookHolds) {
  TTwoTables w;
  auto s = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.F, s.get()), 'a');
  EXPECT_TRUE(w.F.Main->ValidBlock(3, s.get()));
  EXPECT_EQ(w.F.Main->UsedBlocksFor(s.get()), 4u);
  {
    auto tr = w.Db.Begin(false);
    auto ha = w.F.Main->HeaderAccess(tr.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
    ha.reset();
    h.Release();
    tr->Commit();
  }
  TnxBaseTransaction* none = nullptr;
  EXPECT_TRUE(w.F.Main->ValidBlock(4, none));
  EXPECT_FALSE(w.F.Main->ValidBlock(4, s.get()));
  s->Rollback();
}

TEST(Snapshots, AnOlderImageLivesWhileASnapshotUsesIt) {
  TTwoTables w;
  auto s1 = w.Db.Begin(false, true);
  auto s2 = w.Db.Begin(false, true);
  EXPECT_EQ(TTwoTables::Read(w.F, s1.get()), 'a');
  EXPECT_EQ(TTwoTables::Read(w.F, s2.get()), 'a');
  w.Commit({&w.F}, 'b');
  // Older images of block 1 and of block 0 (the commit brought the header up to its LSN), each
  // linked to both snapshots.
  EXPECT_EQ(w.OlderImages.load(), 2);
  TnxReadOnlyBlock* img;
  {
    TnxBufferManagerLock g(&w.Db.BufMgr);
    img = w.Db.BufMgr.FindImage(w.F.File.get(), 1);
  }
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(TnxBufferManagerTestAccess::LinkCount(*TnxBufferManagerTestAccess::FirstOlderImage(*img)), 2);
  s1->Rollback();
  s1.reset();
  EXPECT_EQ(w.OlderImages.load(), 2);
  EXPECT_EQ(TTwoTables::Read(w.F, s2.get()), 'a');
  s2->Rollback();
  s2.reset();
  EXPECT_EQ(w.OlderImages.load(), 0);
  EXPECT_EQ(TnxBufferManagerTestAccess::FirstOlderImage(*img), nullptr);
  EXPECT_EQ(TTwoTables::Read(w.F, nullptr), 'b');
}
