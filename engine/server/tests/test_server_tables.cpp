// Tables through the abstract interface: build, list, delete, rename, dictionaries, cursors on
// shared tables with their share rules, and the bytes of a batch read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ServerTables : public ::testing::Test {
protected:
  void SetUp() override {
    Session = E.Session();
    Db = E.Database(Session, Folder.Path);
  }
  void TearDown() override { TnxAbstractServerObject::Close(Session); }
  std::vector<std::string> List() {
    TStringList l;
    EXPECT_EQ(Db->TableGetList(l), 0u);
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i));
    return v;
  }
  TTempFolder Folder;
  TEngine E;
  TCursorScope Cursors;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
};

TEST_F(ServerTables, BuildListRenameDelete) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  ASSERT_EQ(Db->TableBuild(false, "Hedges", "", d.get(), tsPersistent, false), 0u);
  EXPECT_EQ(List(), (std::vector<std::string>{"Hedges", "Trees"}));
  EXPECT_TRUE(std::filesystem::exists(Folder.File("Trees.nx1")));
  // A second build of the same name is refused unless it may overwrite.
  EXPECT_EQ(Db->TableBuild(false, "trees", "", d.get(), tsPersistent, false), DBIERR_TABLEEXISTS);
  EXPECT_EQ(Db->TableBuild(true, "Trees", "", d.get(), tsPersistent, false), 0u);
  // Renaming onto an existing table is refused; to a free name it moves every file.
  EXPECT_EQ(Db->TableRename("Trees", "HEDGES", ""), DBIERR_TABLEEXISTS);
  ASSERT_EQ(Db->TableRename("Trees", "Lawns", ""), 0u) << LastMessage();
  EXPECT_EQ(List(), (std::vector<std::string>{"Hedges", "Lawns"}));
  EXPECT_FALSE(std::filesystem::exists(Folder.File("Trees.nx1")));
  bool exists = false;
  ASSERT_EQ(Db->TableExists("lawns", "", exists, false), 0u);
  EXPECT_TRUE(exists);
  ASSERT_EQ(Db->TableDelete("Lawns", ""), 0u);
  ASSERT_EQ(Db->TableExists("Lawns", "", exists, false), 0u);
  EXPECT_FALSE(exists);
  EXPECT_EQ(List(), (std::vector<std::string>{"Hedges"}));
  EXPECT_EQ(Db->TableDelete("Lawns", ""), DBIERR_NOSUCHTABLE);
}

TEST_F(ServerTables, NamesAreCheckedBeforeAnythingIsTouched) {
  auto d = SampleDictionary();
  struct TCase {
    std::string Name;
    TnxErrorCode Code;
  };
  for (const TCase& c : std::vector<TCase>{{"", DBIERR_NOSUCHTABLE},
                                           {"a:b", DBIERR_INVALIDTABLENAME},
                                           {" lead", DBIERR_INVALIDTABLENAME},
                                           {"$Reserved", DBIERR_INVALIDTABLENAME},
                                           {"what?", DBIERR_INVALIDTABLENAME}}) {
    EXPECT_EQ(Db->TableBuild(false, c.Name, "", d.get(), tsPersistent, false), c.Code) << c.Name;
  }
  EXPECT_EQ(Db->TableBuild(false, "$Reserved", "", d.get(), tsPersistent, true), 0u);
  EXPECT_TRUE(List().empty()) << "a reserved name stays out of the list";
}

TEST_F(ServerTables, DictionaryComesBackAsBuilt) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxDataDictionary back;
  ASSERT_EQ(Db->TableGetDictionary("TREES", "", &back), 0u) << LastMessage();
  ASSERT_EQ(back.FieldsDescriptor()->FieldCount(), 3);
  EXPECT_EQ(back.FieldsDescriptor()->FieldDescriptor(1)->Name(), "Name");
  EXPECT_EQ(back.FieldsDescriptor()->FieldDescriptor(2)->FieldType(), nxtBlob);
  EXPECT_EQ(Db->TableGetDictionary("Nothing", "", &back), DBIERR_NOSUCHTABLE);
  EXPECT_EQ(back.FieldsDescriptor()->FieldCount(), 0) << "a failed read leaves the dictionary empty";
}

TEST_F(ServerTables, FileNamesAreFoundWithoutCase) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "trees", "", omReadOnly, smShared, 1000, false), 0u) << LastMessage();
  EXPECT_EQ(c->FullName(), "Trees") << "the table takes the spelling of the disk";
  TnxAbstractServerObject::Close(c);
  ASSERT_EQ(Session->CloseInactiveTables(), 0u);
  // Two files that differ only in case make the name ambiguous.
  std::filesystem::copy_file(Folder.File("Trees.nx1"), Folder.File("TREES.nx1"));
  EXPECT_EQ(Db->CursorOpen(c, "trees", "", omReadOnly, smShared, 1000, false), DBIERR_NOSUCHTABLE);
  bool exists = true;
  EXPECT_EQ(Db->TableExists("Trees", "", exists, false), DBIERR_NOSUCHTABLE);
}

TEST_F(ServerTables, CursorShareRules) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor *a = nullptr, *b = nullptr, *x = nullptr;
  ASSERT_EQ(Db->CursorOpen(a, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  ASSERT_EQ(Db->CursorOpen(b, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
  EXPECT_EQ(Db->CursorOpen(x, "Trees", "", omReadWrite, smExclusive, 1000, false), DBIERR_NEEDEXCLACCESS);
  EXPECT_EQ(Db->CursorOpen(x, "Trees", "", omReadOnly, smShareRead, 1000, false), DBIERR_NEEDEXCLACCESS)
      << "share-read refuses open writers";
  TnxAbstractServerObject::Close(a);
  TnxAbstractServerObject::Close(b);
  ASSERT_EQ(Db->CursorOpen(x, "Trees", "", omReadWrite, smExclusive, 1000, false), 0u);
  EXPECT_EQ(Db->CursorOpen(a, "Trees", "", omReadOnly, smShared, 1000, false), DBIERR_NEEDEXCLACCESS);
  // A table held by a cursor cannot be deleted.
  EXPECT_EQ(Db->TableDelete("Trees", ""), DBIERR_TABLEOPEN);
  TnxAbstractServerObject::Close(x);
  EXPECT_EQ(Db->TableDelete("Trees", ""), 0u);
}

// A table that must close asks its cursors' owners to let go; an owner that closes the cursor from
// inside the request frees the request's own padlock, which the request must not touch afterwards.
TEST_F(ServerTables, AnOwnerMayCloseItsCursorFromInsideTheCloseRequest) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  for (bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "the owner closes" : "the owner keeps it");
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
    auto* sc = dynamic_cast<TnxSqlAbstractCursor*>(c);
    ASSERT_NE(sc, nullptr);
    int calls = 0;
    sc->sbcSetOnRequestClose(nxCreateRequestCloseHandler([&](TnxAbstractCursor* aSender) {
      ++calls;
      EXPECT_EQ(aSender, c);
      if (closes) TnxAbstractServerObject::Close(c);
    }));
    if (closes) {
      EXPECT_EQ(Db->TableDelete("Trees", ""), 0u) << LastMessage();
      EXPECT_EQ(calls, 1);
    } else {
      EXPECT_EQ(Db->TableDelete("Trees", ""), DBIERR_TABLEOPEN);
      EXPECT_GE(calls, 1);
      TnxAbstractServerObject::Close(c);
    }
  }
  bool exists = true;
  ASSERT_EQ(Db->TableExists("Trees", "", exists, false), 0u);
  EXPECT_FALSE(exists);
}

TEST_F(ServerTables, TablesAreSharedAndKeptInactive) {
  auto d = SampleDictionary();
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxServerDatabase* other = E.Database(E.Session(), Folder.Path);
  TnxAbstractCursor *a = nullptr, *b = nullptr;
  ASSERT_EQ(Db->CursorOpen(a, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  ASSERT_EQ(other->CursorOpen(b, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  auto* ta = static_cast<TTestTableCursor*>(a);
  auto* tb = static_cast<TTestTableCursor*>(b);
  EXPECT_EQ(ta->Table, tb->Table) << "one table object per engine";
  TnxAbstractServerObject::Close(a);
  TnxAbstractServerObject::Close(b);
  EXPECT_EQ(E.Engine->InactiveTableCount(), 1) << "the last cursor leaves the table open, once, on the list";
  ASSERT_EQ(Db->CursorOpen(a, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  EXPECT_EQ(E.Engine->InactiveTableCount(), 0);
  TnxAbstractServerObject::Close(a);
  EXPECT_EQ(Session->CloseInactiveTables(), 0u);
  EXPECT_EQ(E.Engine->TableCount(), 0);
  TnxAbstractServerObject::Close(other->Session());
}

TEST(ServerTablesOptions, CloseInactiveTablesFreesAtOnce) {
  TTempFolder folder;
  TEngine e(nxOption(seoCloseInactiveTables));
  TCursorScope cursors;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = SampleDictionary();
  ASSERT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  EXPECT_EQ(e.Engine->TableCount(), 1);
  TnxAbstractServerObject::Close(c);
  EXPECT_EQ(e.Engine->TableCount(), 0);
  TnxAbstractServerObject::Close(s);
}

// ---- Batch reads ----------------------------------------------------------------------------------

class ServerBatch : public ServerTables {
protected:
  void SetUp() override {
    ServerTables::SetUp();
    auto d = SampleDictionary();
    ASSERT_EQ(Db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 1000, false), 0u);
    Cur = static_cast<TTestTableCursor*>(c);
    Fields = Cur->FieldsDescriptor();
    ASSERT_EQ(Db->TransactionStart(false, false), 0u);
    for (int i = 1; i <= 3; ++i) {
      std::vector<std::uint8_t> r = SampleRecord(Fields, i, "tree " + std::to_string(i));
      if (i != 2) {
        std::int64_t nr = 0;
        ASSERT_EQ(Cur->BlobCreate(2, nr), 0u);
        std::string content(std::size_t(i * 10), char('a' + i));
        ASSERT_EQ(Cur->BlobWrite(2, nr, 0, static_cast<std::uint32_t>(content.size()), content.data()), 0u);
        Fields->SetRecordField(2, r.data(), &nr);
        BlobNr.push_back(nr);
      }
      ASSERT_EQ(Cur->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
    }
    ASSERT_EQ(Db->TransactionCommit(), 0u);
    Cur->SetToBegin();
  }
  std::int32_t Int(const TnxMemoryStream& aStream, std::int64_t aPos) {
    return static_cast<std::int32_t>(nxGetCardinal(aStream.Memory() + aPos));
  }
  TTestTableCursor* Cur = nullptr;
  TnxFieldsDescriptor* Fields = nullptr;
  std::vector<std::int64_t> BlobNr;
};

TEST_F(ServerBatch, LayoutWithBookmarksAndBlobs) {
  TnxMemoryStream s;
  ASSERT_EQ(Cur->RecordGetBatch(INT32_MAX, gboBookmarks | gboBlobs, s, 0, true), 0u) << LastMessage();
  EXPECT_EQ(Int(s, 0), std::int32_t(DBIERR_EOF)) << "the header carries why the batch ended";
  ASSERT_EQ(Int(s, 4), 3);
  const std::int32_t recLen = Fields->RecordLength();
  std::int64_t pos = 8;
  for (int i = 1; i <= 3; ++i) {
    std::int32_t len = Int(s, pos);
    const std::uint8_t* rec = s.Memory() + pos + 4;
    EXPECT_EQ(Fields->fsdGetFieldByIndexAsVariant(rec, 0).AsInteger(), i);
    EXPECT_EQ(nxGetInt64(rec + recLen) > 0, true) << "the bookmark follows the record";
    if (i == 2) {
      EXPECT_EQ(len, recLen + 8) << "no BLOB, no appended bytes";
      EXPECT_TRUE(Fields->IsRecordFieldNull(2, rec));
    } else {
      // The BLOB field holds the stream offset of the BLOB's length field.
      std::int64_t at = 0;
      bool isNull = true;
      Fields->GetRecordField(2, rec, isNull, &at);
      ASSERT_FALSE(isNull);
      EXPECT_EQ(at, pos + 4 + recLen + 8);
      EXPECT_EQ(Int(s, at), i * 10);
      EXPECT_EQ(s.Memory()[at + 4], std::uint8_t('a' + i));
      EXPECT_EQ(len, recLen + 8 + 4 + i * 10);
    }
    pos += 4 + len;
  }
  EXPECT_EQ(pos + 4, s.Size()) << "the tail is the length field of the record the end of the table stopped";
}

TEST_F(ServerBatch, CountAndCutoffLimits) {
  TnxMemoryStream s;
  ASSERT_EQ(Cur->RecordGetBatch(INT32_MAX, 0, s, 2, true), 0u);
  EXPECT_EQ(Int(s, 0), 0) << "ended by the count";
  EXPECT_EQ(Int(s, 4), 2);
  EXPECT_EQ(s.Size(), 8 + 2 * (4 + Fields->RecordLength()));
  ASSERT_EQ(Cur->RecordGetBatch(INT32_MAX, 0, s, 0, true), 0u);
  EXPECT_EQ(Int(s, 4), 1) << "the batch goes on where the last one ended";
  EXPECT_EQ(Int(s, 0), std::int32_t(DBIERR_EOF));
  // Backwards from the end; the cut-off counts the header too.
  Cur->SetToEnd();
  ASSERT_EQ(Cur->RecordGetBatch(8, 0, s, 0, false), 0u);
  EXPECT_EQ(Int(s, 4), 0) << "a cut-off the header fills already gives no record";
  ASSERT_EQ(Cur->RecordGetBatch(9, 0, s, 0, false), 0u);
  EXPECT_EQ(Int(s, 4), 1);
  EXPECT_EQ(Fields->fsdGetFieldByIndexAsVariant(s.Memory() + 12, 0).AsInteger(), 3);
}

TEST_F(ServerBatch, UnreadableBlobEndsTheBatchBeforeItsRecord) {
  for (bool failLength : {false, true}) {
    Cur->SetToBegin();
    Cur->FailReadOf.clear();
    Cur->FailLengthOf.clear();
    (failLength ? Cur->FailLengthOf : Cur->FailReadOf).insert(BlobNr[1]);  // the BLOB of record 3
    TnxMemoryStream s;
    ASSERT_EQ(Cur->RecordGetBatch(INT32_MAX, gboBlobs, s, 0, true), 0u);
    EXPECT_EQ(Int(s, 0), std::int32_t(DBIERR_READERR));
    ASSERT_EQ(Int(s, 4), 2) << "records 1 and 2 only";
    std::int64_t pos = 8;
    for (int i = 0; i < 2; ++i) pos += 4 + Int(s, pos);
    EXPECT_EQ(s.Size(), pos + 4) << "the tail is the length field of the record that could not be read";
  }
}

TEST_F(ServerBatch, ReadOnlyCursorRefusesWritesBeforeLocking) {
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 1000, false), 0u);
  // Another thread inside the session would make any locking call fail with 8455: the refusal
  // comes first.
  // The other thread holds the lock until the checks are done, however slow the machine is.
  std::int64_t nr = 0;
  std::promise<void> locked, checked;
  std::thread t([&] {
    Session->Lock()->Lock();
    locked.set_value();
    checked.get_future().wait();
    TnxErrorCode dummy = 0;
    Session->Lock()->Unlock(dummy);
  });
  locked.get_future().wait();
  EXPECT_EQ(c->BlobWrite(2, 1, 0, 1, "x"), DBIERR_TABLEREADONLY);
  EXPECT_EQ(c->BlobCreate(2, nr), DBIERR_TABLEREADONLY);
  EXPECT_EQ(c->RecordGetBatch(INT32_MAX, 0, *std::make_unique<TnxMemoryStream>(), 0, true), DBIERR_REENTERED);
  checked.set_value();
  t.join();
  TnxAbstractServerObject::Close(c);
}

TEST_F(ServerBatch, FiltersCombineAndGo) {
  TnxFilterID even = 0, small = 0;
  auto* fields = Fields;
  ASSERT_EQ(Cur->FilterAddCallback(nullptr,
                                   [fields](void*, const std::uint8_t* aRec) {
                                     return fields->fsdGetFieldByIndexAsVariant(aRec, 0).AsInteger() != 2;
                                   },
                                   even),
            0u);
  ASSERT_EQ(Cur->FilterActivate(even), 0u);
  auto ids = [&] {
    Cur->SetToBegin();
    std::vector<int> v;
    std::vector<std::uint8_t> r(static_cast<std::size_t>(Fields->RecordLength()));
    while (Cur->RecordGetNext(nxltNoLock, r.data()) == 0) v.push_back(Fields->fsdGetFieldByIndexAsVariant(r.data(), 0).AsInteger());
    return v;
  };
  EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
  ASSERT_EQ(Cur->FilterAddCallback(nullptr,
                                   [fields](void*, const std::uint8_t* aRec) {
                                     return fields->fsdGetFieldByIndexAsVariant(aRec, 0).AsInteger() < 3;
                                   },
                                   small),
            0u);
  ASSERT_EQ(Cur->FilterActivate(small), 0u);
  EXPECT_NE(dynamic_cast<TnxFilterEngineHub*>(Cur->Filter()), nullptr) << "two filters make a hub";
  EXPECT_EQ(ids(), (std::vector<int>{1}));
  ASSERT_EQ(Cur->FilterRemove(even), 0u);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
  ASSERT_EQ(Cur->FilterRemove(0), 0u);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Cur->FilterActivate(small), DBIERR_INVALIDFILTERHANDLE);
}

TEST_F(ServerBatch, FrameDetails) {
  EXPECT_EQ(Cur->SetToCursor(Cur), 0u);
  Cur->RangeSetResult = DBIERR_INVALIDPARAM;
  EXPECT_EQ(Cur->RangeSet(1, 0, false, nullptr, true, 1, 0, false, nullptr, true), DBIERR_INVALIDPARAM);
  EXPECT_FALSE(Cur->HasRange) << "a range that cannot be set leaves none";
  // Insert options follow the cursor's options, names without case, values only "True".
  EXPECT_EQ(Cur->OptionSet("insert_options_validate", "1"), 0u);
  EXPECT_EQ(Cur->InsertOptions() & ioValidate, 0);
  EXPECT_EQ(Cur->OptionSet("INSERT_OPTIONS_VALIDATE", "TRUE"), 0u);
  EXPECT_NE(Cur->InsertOptions() & ioValidate, 0);
}

}  // namespace
