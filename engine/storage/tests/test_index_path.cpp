// Index paths: the moves between positions, the current-state codes, bookmarks written and
// returned to (and refused when short or damaged), paths set to a record, and copies of paths.

#include <gtest/gtest.h>

#include "engine/storage/tests/IndexKit.h"
#include "rtl/Exceptions.h"

namespace korvi {
namespace {

using test::TIndexTable;
using test::TRow;
using test::TTempFolder;
using test::TTestDatabase;
using TPathIndexPath = TnxStaticKeyBstarTreeIndexPath;

class IndexPath : public ::testing::Test {
 protected:
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    Table = std::make_unique<TIndexTable>(*Db, "p.nx1", 20);
    Table->Create();
    T = Db->Begin(false);
    for (std::int32_t i = 0; i < 50; ++i) {
      std::int64_t r = 0;
      ASSERT_EQ(Table->Insert(T.get(), TRow{i, i / 5, i % 2 ? std::optional<std::int32_t>(i) : std::nullopt, "n"}, r),
                0u);
      Refs.push_back(r);
    }
  }
  void TearDown() override {
    if (T && !T->Done()) T->Rollback();
    T.reset();
    Table.reset();
    Db.reset();
  }
  TnxBaseIndexEngine* Index(std::int32_t i) { return Table->Indices->Index(i); }
  std::int32_t IdOf(const TnxBaseIndexPath& aPath) {
    TVariant v = Index(test::kiById)->KeyEngine()->KeyAsVariant(aPath.Key, 0);
    return static_cast<std::int32_t>(v.AsInt64());
  }

  TTempFolder Folder;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TIndexTable> Table;
  std::unique_ptr<test::TTestTransaction> T;
  std::vector<std::int64_t> Refs;
};

TEST_F(IndexPath, PositionsChangeOnlyWhereTheyMay) {
  auto p = Index(test::kiById)->CreateIndexPath();
  using TOp = void (TnxBaseIndexPath::*)();
  struct Case {
    TnxIndexPathPosition From;
    TOp Op;
    TnxIndexPathPosition To;
    bool Deleted;
  };
  const TOp before = &TnxBaseIndexPath::SetToCrackBefore, after = &TnxBaseIndexPath::SetToCrackAfter,
            del = &TnxBaseIndexPath::SetToDeleted, bof = &TnxBaseIndexPath::SetToBof, eof = &TnxBaseIndexPath::SetToEof;
  const Case cases[] = {
      {ippOnKey, before, ippOnCrackBefore, false},
      {ippOnKey, after, ippOnCrackAfter, false},
      {ippOnCrackAfter, before, ippOnCrackBefore, false},
      {ippOnCrackBefore, after, ippOnCrackAfter, false},
      {ippBof, after, ippBof, false},
      {ippEof, before, ippEof, false},
      {ippUnknown, before, ippUnknown, false},
      {ippOnKey, del, ippOnCrackBefore, true},
      {ippOnCrackBefore, del, ippOnCrackBefore, false},
      {ippOnCrackAfter, del, ippOnCrackAfter, false},
      {ippEof, del, ippEof, false},
      {ippOnKey, bof, ippBof, false},
      {ippOnCrackAfter, eof, ippEof, false},
  };
  for (const Case& c : cases) {
    p->Clear();
    p->Position = c.From;
    p->RefNr = 77;
    (p.get()->*c.Op)();
    EXPECT_EQ(p->Position, c.To) << int(c.From);
    EXPECT_EQ(p->Deleted, c.Deleted) << int(c.From);
  }
  // A crack reached from a deleted entry is an ordinary crack again.
  p->Position = ippOnKey;
  p->SetToDeleted();
  p->SetToCrackAfter();
  EXPECT_FALSE(p->Deleted);
  struct State {
    TnxIndexPathPosition Position;
    bool Deleted;
    TnxErrorCode Code;
  };
  for (const State& s : {State{ippOnKey, false, 0}, State{ippBof, false, DBIERR_BOF}, State{ippEof, false, DBIERR_EOF},
                         State{ippOnCrackBefore, false, DBIERR_NOCURRREC}, State{ippUnknown, false, DBIERR_NOCURRREC},
                         State{ippOnCrackBefore, true, DBIERR_KEYORRECDELETED}}) {
    p->Position = s.Position;
    p->Deleted = s.Deleted;
    EXPECT_EQ(p->CheckCurrentState(), s.Code) << int(s.Position);
  }
}

TEST_F(IndexPath, BookmarksReturnToTheSamePlace) {
  TnxBaseIndexEngine* e = Index(test::kiById);
  auto p = e->CreateIndexPath();
  std::vector<std::uint8_t> key(e->KeyEngine()->KeyLength());
  std::vector<std::uint8_t> rec = Table->Record(TRow{20, {}, {}, ""});
  ASSERT_EQ(e->KeyEngine()->BuildKey(rec.data(), key.data(), true, 0), 0u);
  ASSERT_TRUE(e->FindKey(T.get(), key.data(), 0, 0, 0, p.get(), skaEqualFirst, nullptr));
  p->SetToCrackAfter();
  ASSERT_EQ(p->BookmarkSize(), nxBookmarkHeaderSize + e->KeyEngine()->KeyLength());
  std::vector<std::uint8_t> bm(p->BookmarkSize() + 8, 0xAB);
  // One byte short: refused, nothing written.
  EXPECT_EQ(p->GetBookmark(bm.data(), p->BookmarkSize() - 1), DBIERR_INVALIDPARAM);
  EXPECT_EQ(bm, std::vector<std::uint8_t>(bm.size(), 0xAB));
  ASSERT_EQ(p->GetBookmark(bm.data(), p->BookmarkSize()), 0u);
  auto q = e->CreateIndexPath();
  ASSERT_EQ(q->SetToBookmark(bm.data(), p->BookmarkSize()), 0u);
  EXPECT_EQ(q->Position, ippOnCrackAfter);
  EXPECT_EQ(q->RefNr, p->RefNr);
  EXPECT_TRUE(q->KeyValid);
  EXPECT_EQ(IdOf(*q), 20);
  EXPECT_EQ(static_cast<TPathIndexPath*>(q.get())->bpipPage, 0u) << "the tree position is found again on the next move";
  // From the crack after 20, the next entry is 21 and the previous 20 itself.
  auto r = q->Duplicate();
  ASSERT_TRUE(e->NextKey(T.get(), q.get(), nullptr));
  EXPECT_EQ(IdOf(*q), 21);
  ASSERT_TRUE(e->PrevKey(T.get(), r.get(), nullptr));
  EXPECT_EQ(IdOf(*r), 20);
  int cmp = 9;
  std::vector<std::uint8_t> bm2(p->BookmarkSize());
  ASSERT_EQ(q->GetBookmark(bm2.data(), p->BookmarkSize()), 0u);
  ASSERT_EQ(p->CompareBookmarks(bm.data(), bm2.data(), cmp, p->BookmarkSize()), 0u);
  EXPECT_LT(cmp, 0);
  // A damaged bookmark, or one of another index, is refused and changes nothing.
  bm[14] ^= 1;
  EXPECT_EQ(q->SetToBookmark(bm.data(), p->BookmarkSize()), DBIERR_INVALIDBOOKMARK);
  EXPECT_EQ(IdOf(*q), 21);
  auto other = Index(test::kiByGrp)->CreateIndexPath();
  EXPECT_EQ(other->SetToBookmark(bm2.data(), p->BookmarkSize()), DBIERR_INVALIDBOOKMARK);
  // Record order: no key, index number -1.
  auto s = TnxBaseIndexPath::CreateStandalone();
  EXPECT_EQ(s->BookmarkSize(), nxBookmarkHeaderSize);
  s->RefNr = Refs[3];
  s->Position = ippOnKey;
  std::vector<std::uint8_t> bm3(nxBookmarkHeaderSize);
  ASSERT_EQ(s->GetBookmark(bm3.data(), nxBookmarkHeaderSize), 0u);
  auto s2 = TnxBaseIndexPath::CreateStandalone();
  ASSERT_EQ(s2->SetToBookmark(bm3.data(), nxBookmarkHeaderSize), 0u);
  EXPECT_EQ(s2->RefNr, Refs[3]);
  EXPECT_EQ(s2->Position, ippOnKey);
}

TEST_F(IndexPath, APathSetToARecordFindsItsEntry) {
  TnxBaseIndexEngine* e = Index(test::kiByCodeSet);
  auto p = e->CreateIndexPath();
  // Without a record: on the reference number, key not valid.
  ASSERT_EQ(p->SetToRecord(nullptr, Refs[7]), 0u);
  EXPECT_FALSE(p->KeyValid);
  EXPECT_EQ(p->Position, ippOnKey);
  EXPECT_EQ(p->RefNr, Refs[7]);
  // The next move reads the record to find where the path stands: record 7 has code 7, the
  // next record with a code is 9.
  ASSERT_TRUE(e->NextKey(T.get(), p.get(), nullptr));
  EXPECT_EQ(p->RefNr, Refs[9]);
  // Filters do not apply to a path's key: record 8 (no code) gets one, though it is not in the index.
  std::vector<std::uint8_t> rec = Table->Record(TRow{8, 1, {}, "n"});
  ASSERT_EQ(p->SetToRecord(rec.data(), Refs[8]), 0u);
  EXPECT_TRUE(p->KeyValid);
  // Copies of a path stand where it stands, down to its place in the tree.
  auto q = Index(test::kiById)->CreateIndexPath();
  q->SetToBof();
  ASSERT_TRUE(Index(test::kiById)->NextKey(T.get(), q.get(), nullptr));
  auto d = q->Duplicate();
  EXPECT_EQ(d->RefNr, q->RefNr);
  EXPECT_EQ(static_cast<TPathIndexPath*>(d.get())->bpipPage, static_cast<TPathIndexPath*>(q.get())->bpipPage);
  EXPECT_EQ(static_cast<TPathIndexPath*>(d.get())->bpipIdentCounter, static_cast<TPathIndexPath*>(q.get())->bpipIdentCounter);
  ASSERT_TRUE(Index(test::kiById)->NextKey(T.get(), d.get(), nullptr));
  EXPECT_EQ(IdOf(*d), 1);
  // Paths of different indices do not mix.
  EXPECT_THROW(p->Assign(*q), EConvertError);
}

}  // namespace
}  // namespace korvi
