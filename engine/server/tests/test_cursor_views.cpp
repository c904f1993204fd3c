// The two views of a table cursor: the record-at-a-time wrapper engine code writes its tables
// with, and the mapping cursor that shows a table through a field mapping.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerCursorMapping.h"
#include "engine/server/nxsrSystemStorage.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/storage/tests/IndexKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class CursorViews : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
    TnxDataDictionary d;
    DefaultIndexLayout(d, 30);
    d.AddBlobDescriptor();
    d.FieldsDescriptor()->AddField("Memo", "", nxtBlobMemo, 0, 0, false);
    d.FieldsDescriptor()->AddField("Wide", "", nxtBlobWideMemo, 0, 0, false);
    auto* two = d.IndicesDescriptor()->AddIndex("ByGrpCode", 0, idAll, "");
    dynamic_cast<TnxCompKeyDescriptor*>(two->KeyDescriptor())->Add("Grp");
    dynamic_cast<TnxCompKeyDescriptor*>(two->KeyDescriptor())->Add("Code");
    ASSERT_EQ(Db->TableBuild(false, "Log", "", &d, tsPersistent, false), 0u) << LastMessage();
  }
  void TearDown() override { TnxAbstractServerObject::Close(Session); }
  TnxServerTableCursor* Open() {
    TnxAbstractCursor* c = nullptr;
    EXPECT_EQ(Db->CursorOpen(c, "Log", "", omReadWrite, smShared, 10000, false), 0u) << LastMessage();
    return dynamic_cast<TnxServerTableCursor*>(c);
  }
  void Add(TnxsdCursorWrapper& aW, int aId, int aGrp, int aCode, const std::string& aName) {
    ASSERT_EQ(aW.Insert(), 0);
    ASSERT_EQ(aW.SetFieldByName("Id", TVariant(aId)), 0);
    ASSERT_EQ(aW.SetFieldByName("Grp", TVariant(aGrp)), 0);
    ASSERT_EQ(aW.SetFieldByName("Code", TVariant(aCode)), 0);
    ASSERT_EQ(aW.SetFieldByName("Name", TVariant(aName)), 0);
    ASSERT_EQ(aW.Post(), 0) << aId << " " << LastMessage();
  }
  TTempFolder Folder;
  TEngine E;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
};

TEST_F(CursorViews, WrapperMovesStatesAndFlags) {
  auto w = MakeRef<TnxsdCursorWrapper>(Open(), "Log", true);
  bool bof = false, eof = false;
  w->Bof(bof);
  w->Eof(eof);
  EXPECT_TRUE(bof && eof) << "empty table";
  // State rules: each refused call answers the failure status and changes nothing.
  EXPECT_EQ(w->Post(), nxE_UNEXPECTED);
  EXPECT_EQ(w->SetFieldByName("Id", TVariant(1)), nxE_UNEXPECTED);
  ASSERT_EQ(w->Insert(), 0);
  EXPECT_EQ(w->Edit(), nxE_UNEXPECTED);
  ASSERT_EQ(w->Cancel(), 0);
  for (int i = 1; i <= 5; ++i) Add(*w, i, i % 2, 10 + i, "n" + std::to_string(i));
  // A key violation on Post fails and leaves the wrapper in insert state.
  ASSERT_EQ(w->Insert(), 0);
  w->SetFieldByName("Id", TVariant(3));
  EXPECT_EQ(w->Post(), nxE_UNEXPECTED);
  EXPECT_EQ(w->State(), nxdsInsert);
  ASSERT_EQ(w->Cancel(), 0);
  ASSERT_EQ(w->Cursor()->SwitchToIndex("ById", 0, false), 0u);
  ASSERT_EQ(w->First(), 0);
  w->Bof(bof);
  w->Eof(eof);
  EXPECT_TRUE(bof);
  EXPECT_FALSE(eof);
  EXPECT_EQ(w->_GetFieldByName("Id").AsInteger(), 1);
  int seen = 1;
  while (w->Next() == 0 && !w->_Eof()) ++seen;
  EXPECT_EQ(seen, 5);
  // Last reads the last record but leaves Eof set, so a "while not Eof" loop does nothing.
  ASSERT_EQ(w->Last(), 0);
  EXPECT_TRUE(w->_Eof());
  EXPECT_FALSE(w->_Bof());
  EXPECT_EQ(w->_GetFieldByName("Id").AsInteger(), 5);
  ASSERT_EQ(w->Prior(), 0);
  EXPECT_EQ(w->_GetFieldByName("Id").AsInteger(), 4);
  // Edit, then Post writes the change back and releases the lock.
  ASSERT_EQ(w->Edit(), 0);
  ASSERT_EQ(w->SetFieldByName("Name", TVariant(std::string("čtyři"))), 0);
  ASSERT_EQ(w->Post(), 0) << LastMessage();
  TnxLockPresent lp{};
  ASSERT_EQ(w->Cursor()->RecordIsLocked(nxltWriteLock, lp), 0u);
  EXPECT_EQ(lp, lpNotAtAll);
  ASSERT_EQ(w->First(), 0);
  std::uint32_t n = 0;
  ASSERT_EQ(w->RecordCount(n), 0);
  EXPECT_EQ(n, 5u);
  std::int32_t type = 0, len = 0, index = 0;
  ASSERT_EQ(w->GetFieldType(4, type), 0);
  EXPECT_EQ(type, 120);
  ASSERT_EQ(w->GetFieldLength(3, len), 0);
  EXPECT_EQ(len, 30);
  ASSERT_EQ(w->GetFieldIndex("code", index), 0);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(w->GetFieldIndex("nothing", index), 0);
  EXPECT_EQ(index, -1);
  // Delete stands on the prior record; the last one gone leaves Bof and Eof.
  ASSERT_EQ(w->Delete(), 0);
  ASSERT_EQ(w->RecordCount(n), 0);
  EXPECT_EQ(n, 4u);
  ASSERT_EQ(w->EmptyTable(), 0);
  EXPECT_TRUE(w->_Bof() && w->_Eof());
}

TEST_F(CursorViews, WrapperMemosAndKeySearch) {
  auto w = MakeRef<TnxsdCursorWrapper>(Open(), "Log", false);
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(w->Insert(), 0);
  w->SetFieldByName("Id", TVariant(7));
  w->SetFieldByName("Grp", TVariant(2));
  w->SetFieldByName("Code", TVariant(30));
  const std::string czech = "Lípa srdčitá – ořez větví";
  w->SetBlobValue("Memo", czech);
  w->SetBlobValue("Wide", czech + " ✓");
  ASSERT_EQ(w->Post(), 0) << LastMessage();
  Add(*w, 8, 2, 31, "b");
  Add(*w, 9, 3, 32, "c");
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  // The named index with as many key fields as values: one value on ById, two on ByGrpCode.
  EXPECT_TRUE(w->FindKey("ById", {TVariant(9)}));
  EXPECT_EQ(w->_GetFieldByName("Grp").AsInteger(), 3);
  EXPECT_TRUE(w->FindKey("ByGrpCode", {TVariant(2), TVariant(31)}));
  EXPECT_EQ(w->_GetFieldByName("Id").AsInteger(), 8);
  EXPECT_FALSE(w->FindKey("ByGrpCode", {TVariant(3), TVariant(31)}));
  EXPECT_TRUE(w->FindKey("ByGrpCode", {TVariant(2)}));
  EXPECT_EQ(w->_GetFieldByName("Id").AsInteger(), 7);
  EXPECT_THROW(w->FindKey("ById", {TVariant(1), TVariant(2)}), Exception);
  EXPECT_EQ(w->GetBlob("Memo"), czech);
  EXPECT_EQ(w->GetBlob("Wide"), czech + " ✓");
  EXPECT_THROW(w->GetBlob("Name"), Exception);
  EXPECT_THROW(w->GetBlob("Nothing"), Exception);
  // A shorter text truncates; an empty one leaves the field NULL.
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  ASSERT_EQ(w->Edit(), 0);
  w->SetBlobValue("Memo", "krátce");
  w->SetBlobValue("Wide", "");
  ASSERT_EQ(w->Post(), 0);
  ASSERT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  ASSERT_TRUE(w->FindKey("ById", {TVariant(7)}));
  EXPECT_EQ(w->GetBlob("Memo"), "krátce");
  EXPECT_TRUE(w->_GetFieldByName("Wide").IsNull());
  EXPECT_EQ(w->GetBlob("Wide"), "");
}

// The view: outer "Ident" and "Label" over inner Id and Name; "Twice" is computed (Id * 2).
class TTestMapping : public TnxBaseMappingHandler {
public:
  explicit TTestMapping(bool aWithId = true) : WithId(aWithId) {
    bmhDictionary = std::make_unique<TnxDataDictionary>();
    TnxFieldsDescriptor& f = *bmhDictionary->FieldsDescriptor();
    if (WithId) f.AddField("Ident", "", nxtInt32, 0, 0, false);
    f.AddField("Label", "", nxtNullString, 30, 0, false);
    f.AddField("Twice", "", nxtInt32, 0, 0, false);
  }
  std::int32_t MapFieldNoIn(std::int32_t aFieldNo) override { return Inner(aFieldNo); }
  std::int32_t MapFieldNoOut(std::int32_t aFieldNo) override {
    for (std::int32_t i = 0; i < Outer()->FieldCount(); ++i)
      if (Inner(i) == aFieldNo) return i;
    return -1;
  }
  TnxErrorCode MapRecordIn(const std::uint8_t* aSource, std::uint8_t* aTarget) override {
    TnxFieldsDescriptor* in = InnerFields();
    for (std::int32_t i = 0; i < Outer()->FieldCount(); ++i)
      if (Inner(i) >= 0) in->fsdSetFieldByIndexAsVariant(aTarget, Inner(i), Outer()->fsdGetFieldByIndexAsVariant(aSource, i));
    return 0;
  }
  TnxErrorCode MapRecordOut(const std::uint8_t* aSource, std::uint8_t* aTarget) override {
    TnxFieldsDescriptor* in = InnerFields();
    Outer()->InitRecord(aTarget);
    for (std::int32_t i = 0; i < Outer()->FieldCount(); ++i)
      if (Inner(i) >= 0) Outer()->fsdSetFieldByIndexAsVariant(aTarget, i, in->fsdGetFieldByIndexAsVariant(aSource, Inner(i)));
    TVariant id = in->fsdGetFieldByIndexAsVariant(aSource, 0);
    if (!id.IsNull()) Outer()->fsdSetFieldByIndexAsVariant(aTarget, Outer()->FieldCount() - 1, TVariant(id.AsInteger() * 2));
    return 0;
  }
  TnxFieldsDescriptor* InnerFields() { return MappingCursor()->InnerCursor()->FieldsDescriptor(); }

private:
  TnxFieldsDescriptor* Outer() { return bmhDictionary->FieldsDescriptor(); }
  std::int32_t Inner(std::int32_t aOuter) {
    if (WithId) return aOuter == 0 ? 0 : aOuter == 1 ? 3 : -1;
    return aOuter == 0 ? 3 : -1;
  }
  bool WithId;
};

TEST_F(CursorViews, MappingCursorReadsWritesAndRefuses) {
  {
    auto w = MakeRef<TnxsdCursorWrapper>(Open(), "Log", false);
    for (int i = 1; i <= 6; ++i) Add(*w, i, i % 3, 100 + i, "r" + std::to_string(i));
  }
  TnxServerTableCursor* inner = Open();
  ASSERT_EQ(inner->SwitchToIndex("", -1, false), 0u);  // no index: the view chooses one
  auto* view = nxCreateServerObject<TnxServerMappingCursor>(inner, new TTestMapping());
  TnxFieldsDescriptor* of = view->FieldsDescriptor();
  std::int32_t id = -5;
  ASSERT_EQ(view->GetIndexID(id), 0u);
  EXPECT_EQ(id, 0);
  std::vector<std::uint8_t> buf(of->RecordLength() + 4);
  view->SetToBegin();
  std::vector<int> ids;
  while (view->RecordGetNext(nxltNoLock, buf.data()) == 0) {
    ids.push_back(of->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
    EXPECT_EQ(of->fsdGetFieldByIndexAsVariant(buf.data(), 2).AsInteger(), ids.back() * 2);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // A bookmark of the view carries index 0 and brings the view back.
  view->SetToBegin();
  view->RecordGetNext(nxltNoLock, buf.data());
  view->RecordGetNext(nxltNoLock, buf.data());
  std::uint32_t size = 0;
  ASSERT_EQ(view->sbcGetBookmarkSize(size), 0u);
  std::vector<std::uint8_t> bm(size);
  ASSERT_EQ(view->GetBookmark(bm.data(), size), 0u);
  std::int32_t bmIndex = -1;
  std::memcpy(&bmIndex, bm.data() + 4, 4);
  EXPECT_EQ(bmIndex, 0);
  view->SetToEnd();
  ASSERT_EQ(view->SetToBookmark(bm.data(), size), 0u) << LastMessage();
  ASSERT_EQ(view->RecordGet(nxltNoLock, buf.data()), 0u);
  EXPECT_EQ(of->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger(), 2);
  // Modify through the view keeps the inner fields it does not show.
  of->fsdSetFieldByIndexAsVariant(buf.data(), 1, TVariant(std::string("changed")));
  ASSERT_EQ(view->RecordModify(buf.data(), true), 0u) << LastMessage();
  std::vector<std::uint8_t> ib(inner->FieldsDescriptor()->RecordLength() + 4);
  ASSERT_EQ(inner->sacGetRecordByID(inner->sacGetRefNr(), ib.data()), 0u);
  TnxFieldsDescriptor* inf = inner->FieldsDescriptor();
  EXPECT_EQ(inf->fsdGetFieldByIndexAsVariant(ib.data(), 3).AsString(), "changed");
  EXPECT_EQ(inf->fsdGetFieldByIndexAsVariant(ib.data(), 2).AsInteger(), 102);
  // Insert through the view: the inner fields outside it are NULL.
  of->InitRecord(buf.data());
  of->fsdSetFieldByIndexAsVariant(buf.data(), 0, TVariant(50));
  of->fsdSetFieldByIndexAsVariant(buf.data(), 1, TVariant(std::string("new")));
  ASSERT_EQ(view->RecordInsert(nxltNoLock, buf.data()), 0u) << LastMessage();
  ASSERT_EQ(inner->sacGetRecordByID(inner->sacGetRefNr(), ib.data()), 0u);
  EXPECT_EQ(inf->fsdGetFieldByIndexAsVariant(ib.data(), 0).AsInteger(), 50);
  EXPECT_TRUE(inf->fsdGetFieldByIndexAsVariant(ib.data(), 1).IsNull());
  EXPECT_TRUE(inf->fsdGetFieldByIndexAsVariant(ib.data(), 2).IsNull());
  // A filter in the outer layout limits what the inner cursor returns.
  TnxFilterID fid = 0;
  ASSERT_EQ(view->FilterAddCallback(nullptr,
                                    [&](void*, const std::uint8_t* aRec) {
                                      return of->fsdGetFieldByIndexAsVariant(aRec, 2).AsInteger() > 8;
                                    },
                                    fid),
            0u);
  ASSERT_EQ(view->FilterActivate(fid), 0u);
  view->SetToBegin();
  ids.clear();
  while (view->RecordGetNext(nxltNoLock, buf.data()) == 0) ids.push_back(of->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{5, 6, 50}));
  std::uint32_t count = 0;
  ASSERT_EQ(view->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(view->FilterDeactivate(fid), 0u);
  // A read without buffer moves the inner cursor without mapping.
  view->SetToBegin();
  ASSERT_EQ(view->RecordGetNext(nxltNoLock, nullptr), 0u);
  // Index switches: an empty name or -1 do nothing; anything else is refused, like key work.
  EXPECT_EQ(view->SwitchToIndex("", 3, false), 0u);
  EXPECT_EQ(view->SwitchToIndex("ByName", -1, false), 0u);
  EXPECT_EQ(view->SwitchToIndex("ByName", 0, false), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(view->SetToKey(skaEqualFirst, 1, 0, false, buf.data()), DBIERR_NOTSUPPORTED);
  EXPECT_NE(LastMessage().find("sbcSetToKey is not supported by"), std::string::npos) << LastMessage();
  EXPECT_EQ(view->RangeSet(1, 0, false, buf.data(), true, 1, 0, false, buf.data(), true), DBIERR_NOTSUPPORTED);
  TnxMemoryStream batch;
  EXPECT_EQ(view->RecordInsertBatch(batch), DBIERR_NOTSUPPORTED);
  TnxAbstractTaskInfo* task = nullptr;
  EXPECT_EQ(view->GetRecordCountAsync(task), DBIERR_NOTSUPPORTED);
  // Field renames touch the view only.
  EXPECT_EQ(view->sbcRenameField(5, "X"), 9999u);
  EXPECT_EQ(view->sbcRenameField(0, "Label"), 10009u);
  EXPECT_EQ(view->sbcRenameField(0, "Key"), 0u);
  EXPECT_EQ(of->FieldDescriptor(0)->Name(), "Key");
  EXPECT_EQ(inf->FieldDescriptor(0)->Name(), "Id");
  TnxAbstractServerObject::Free(view);
}

TEST_F(CursorViews, MappingCursorWithoutUsableIndex) {
  {
    auto w = MakeRef<TnxsdCursorWrapper>(Open(), "Log", false);
    for (int i = 1; i <= 3; ++i) Add(*w, i, 1, i, "x" + std::to_string(i));
  }
  // A view without Id: the record-reference index (number 0) comes first, since every view can
  // speak of its keys.
  TnxServerTableCursor* inner = Open();
  ASSERT_EQ(inner->SwitchToIndex("", -1, false), 0u);
  auto* view = nxCreateServerObject<TnxServerMappingCursor>(inner, new TTestMapping(false));
  std::int32_t id = -5;
  ASSERT_EQ(view->GetIndexID(id), 0u);
  EXPECT_EQ(id, 0);
  std::int32_t innerId = -1;
  ASSERT_EQ(inner->GetIndexID(innerId), 0u);
  EXPECT_EQ(innerId, 0);
  TnxAbstractServerObject::Free(view);
  // An inner cursor already in an index keeps it, even when a key field lies outside the
  // view: the view then offers no index and hands the inner bookmarks on as they are.
  inner = Open();
  ASSERT_EQ(inner->SwitchToIndex("ById", 0, false), 0u);
  view = nxCreateServerObject<TnxServerMappingCursor>(inner, new TTestMapping(false));
  ASSERT_EQ(view->GetIndexID(id), 0u);
  EXPECT_LT(id, 0);
  std::vector<std::uint8_t> buf(view->FieldsDescriptor()->RecordLength() + 4);
  view->SetToBegin();
  ASSERT_EQ(view->RecordGetNext(nxltNoLock, buf.data()), 0u);
  std::uint32_t size = 0;
  ASSERT_EQ(view->sbcGetBookmarkSize(size), 0u);
  std::vector<std::uint8_t> bm(size);
  ASSERT_EQ(view->GetBookmark(bm.data(), size), 0u);
  std::int32_t bmIndex = -1;
  std::memcpy(&bmIndex, bm.data() + 4, 4);
  EXPECT_EQ(bmIndex, 1);  // ById's own number
  ASSERT_EQ(view->SetToBookmark(bm.data(), size), 0u);
  TnxAbstractServerObject::Free(view);
}

// What the fuzz targets found: a client's field count or partial length outside the key was
// believed, and a malformed batch stream spoilt the caller's transaction although it wrote nothing.
TEST_F(CursorViews, ClientKeysAndBatchStreamsAreCheckedFirst) {
  TnxServerTableCursor* c = Open();
  ASSERT_EQ(c->SwitchToIndex("ByGrpCode", 0, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  f->InitRecord(rec.data());
  struct TShape {
    std::int32_t Count, Partial;
    TnxErrorCode Want;
  };
  for (TShape t : {TShape{-1, 0, DBIERR_INVALIDPARAM}, TShape{3, 0, DBIERR_INVALIDPARAM},
                   TShape{2, 1, DBIERR_INVALIDPARAM}, TShape{1, -2, DBIERR_INVALIDPARAM}, TShape{2, 0, DBIERR_RECNOTFOUND},
                   TShape{0, 0, DBIERR_RECNOTFOUND}}) {
    EXPECT_EQ(c->SetToKey(skaEqualFirst, t.Count, t.Partial, false, rec.data()), t.Want) << t.Count << "/" << t.Partial;
    TnxErrorCode range = c->RangeSet(t.Count, t.Partial, false, rec.data(), true, 1, 0, false, rec.data(), true);
    EXPECT_EQ(range, t.Want == DBIERR_INVALIDPARAM ? DBIERR_INVALIDPARAM : 0u) << t.Count << "/" << t.Partial;
    c->RangeReset();
  }
  // A stream whose second record runs past its end: refused whole, the transaction goes on.
  ASSERT_EQ(Db->TransContext()->TransactionStart(false, false), 0u);
  TnxMemoryStream s;
  std::int32_t head[2] = {0, 2}, len = f->RecordLength();
  s.Write(head, 8);
  f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(1));
  s.Write(&len, 4);
  s.Write(rec.data(), len);
  std::int32_t tooLong = len + 100;
  s.Write(&tooLong, 4);
  s.Write(rec.data(), len);
  EXPECT_EQ(c->RecordInsertBatch(s), DBIERR_INVALIDPARAM);
  std::uint32_t n = 99;
  ASSERT_EQ(c->GetRecordCountEx(rcoTotalRecordCount, n, false), 0u);
  EXPECT_EQ(n, 0u) << "nothing of the refused stream";
  EXPECT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u);
  EXPECT_EQ(Db->TransContext()->TransactionCommit(), 0u);
  TnxAbstractServerObject::Free(c);
}

}  // namespace
