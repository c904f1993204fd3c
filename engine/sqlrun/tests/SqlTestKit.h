#pragma once
// Test kit of the SQL runtime: the server's test engine over a temporary folder with the server's
// own table cursor, and a database proxy over the engine's database. A counting double of the
// cursor (records in their stored order) serves the few tests that check which calls the proxies
// make (batch sizes, index switches, ranges passed on).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/server/tests/ServerKit.h"
#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi::test {

// The server kit's cursor, completed with what the SQL layer drives.
class TSqlTestCursor : public TTestTableCursor {
public:
  using TTestTableCursor::TTestTableCursor;

  static void InstallSql() {
    nxSetTableCursorFactory([](TnxServerDatabase* aDb, TnxServerBaseTable* aTable, TnxShareMode aShare,
                               TnxOpenMode aMode, std::uint32_t aTimeout, bool) -> TnxServerBaseCursor* {
      return nxCreateServerObject<TSqlTestCursor>(aDb, aTable, aShare, aMode, aTimeout);
    });
  }

  TnxErrorCode sbcRecordModify(std::uint8_t* aData, bool) override {
    if (sbcIsReadOnly) return sbcReadOnlyError();
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    if (Pos <= 0) return DBIERR_NOCURRREC;
    std::vector<std::uint8_t> old(static_cast<std::size_t>(FieldsDescriptor()->RecordLength()));
    Table->RecordEngine()->UpdateRecord(t, Pos, aData, old.data());
    ++Modified;
    return 0;
  }
  TnxErrorCode sbcRecordDelete(std::uint8_t*) override {
    if (sbcIsReadOnly) return sbcReadOnlyError();
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    if (Pos <= 0) return DBIERR_NOCURRREC;
    Table->RecordEngine()->DeleteRecord(t, Pos);
    return 0;
  }
  TnxErrorCode sbcDeleteRecords() override {
    sbcSetToBegin();
    std::vector<std::int64_t> refs;
    while (sbcRecordGetNext(nxltNoLock, nullptr) == 0) refs.push_back(Pos);
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    for (std::int64_t r : refs) Table->RecordEngine()->DeleteRecord(t, r);
    Pos = 0;
    return 0;
  }
  TnxErrorCode sbcGetRecordCount(TnxRecordCountOption, std::uint32_t& aCount, bool) override {
    std::int64_t keep = Pos;
    aCount = 0;
    sbcSetToBegin();
    while (sbcRecordGetNext(nxltNoLock, nullptr) == 0) ++aCount;
    Pos = keep;
    return 0;
  }
  void sbcIterate(std::uint8_t** aData, const TnxKeyIterator&, const TnxRecordIterator& aRecIterator, bool aBackward,
                  void* aCookie) override {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(FieldsDescriptor()->RecordLength()));
    TnxErrorCode r = 0;
    if (aBackward) sbcSetToEnd();
    else sbcSetToBegin();
    while (true) {
      r = aBackward ? sbcRecordGetPrior(nxltNoLock, buf.data()) : sbcRecordGetNext(nxltNoLock, buf.data());
      if (r != 0) break;
      ++IterateCalls;
      // Without a copy the caller's pointer is turned to the cursor's own record.
      std::uint8_t* rec = buf.data();
      if (*aData != rec && CopyIntoCaller) std::memcpy(*aData, rec, buf.size());
      if (aRecIterator(aCookie, Pos, CopyIntoCaller ? *aData : rec) == rirStop) break;
    }
  }
  TnxErrorCode sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNew, bool) override {
    auto* c = nxCreateServerObject<TSqlTestCursor>(static_cast<TnxServerDatabase*>(Database()), Table, smShared,
                                                   aOpenMode, Timeout());
    c->Pos = Pos;
    aNew = c;
    return 0;
  }
  TnxErrorCode Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNew) override {
    return sbcDuplicate(aOpenMode, aNew, false);
  }
  TnxErrorCode sbcSwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool) override {
    TnxMainIndicesDescriptor* ind = TableDescriptor()->IndicesDescriptor();
    std::int32_t id = aIndexName.empty() ? aIndexID : (ind ? ind->GetIndexFromName(aIndexName) : -1);
    if (!ind || id < 0 || id >= ind->IndexCount()) return 9997;
    IndexID = id;
    ++Switches;
    Pos = 0;
    return 0;
  }
  TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) override {
    aIndexID = IndexID;
    return 0;
  }
  TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream& aStream) override {
    const std::uint8_t* m = aStream.Memory();
    std::uint32_t n = m[4] | (m[5] << 8) | (m[6] << 16) | (std::uint32_t(m[7]) << 24);
    BatchSizes.push_back(n);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t len = m[at] | (m[at + 1] << 8) | (m[at + 2] << 16) | (std::uint32_t(m[at + 3]) << 24);
      std::vector<std::uint8_t> rec(m + at + 4, m + at + 4 + len);
      TnxErrorCode r = sbcRecordInsert(nxltNoLock, nxAllInsertOptions, rec.data());
      if (r != 0) return r;
      at += 4 + len;
    }
    return 0;
  }
  TnxErrorCode sbcRangeSet(std::int32_t aFieldCount1, std::int32_t, bool, const std::uint8_t* aKey1, bool,
                           std::int32_t aFieldCount2, std::int32_t, bool, const std::uint8_t* aKey2, bool) override {
    HasRange = true;
    RangeLowFields = aKey1 ? aFieldCount1 : -1;
    RangeHighFields = aKey2 ? aFieldCount2 : -1;
    return RangeSetResult;
  }

  bool CopyIntoCaller = true;
  std::int32_t IndexID = 0;
  int Switches = 0;
  int Modified = 0;
  int IterateCalls = 0;
  std::int32_t RangeLowFields = -2, RangeHighFields = -2;
  std::vector<std::uint32_t> BatchSizes;
};

// An engine, a session and a database over a temporary folder, with a database proxy.
class SqlFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (UseCountingCursor) TSqlTestCursor::InstallSql();
    Session = E.Session(10000, "zahradnik");
    Db = E.Database(Session, Folder.Path);
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
  }
  void TearDown() override {
    nxSqlReleaseDatabaseProxy(Proxy);
    TnxAbstractServerObject::Close(Session);
    if (UseCountingCursor) TTestTableCursor::Uninstall();
  }
  // Id INT (required), Name NULLSTRING(40), Note BLOB TEXT, optionally with a primary key on Id.
  void MakeTrees(bool aKey = true, const std::string& aName = "Trees") {
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Name", "", nxtNullString, 40, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Note", "", nxtBlobMemo, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    std::vector<std::int32_t> keys;
    if (aKey) keys = {0, 1, -1, 0, 0, -1};
    keys.push_back(-1);
    Proxy->CreateTable(nullptr, aName, defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
  }
  std::unique_ptr<TnxSqlTableProxy> Open(const std::string& aName, TnxSqlOpenmode aMode = somWriteShared) {
    return std::unique_ptr<TnxSqlTableProxy>(Proxy->TableByName(nullptr, "", aName, "t", aMode, true, ""));
  }
  TSqlTestCursor* CursorOf(TnxSqlTableProxy& aTable) { return dynamic_cast<TSqlTestCursor*>(aTable.Cursor()); }
  void Start() { ASSERT_EQ(Db->TransactionStart(false, false), 0u) << LastMessage(); }
  void Commit() { ASSERT_EQ(Db->TransactionCommit(), 0u) << LastMessage(); }
  // Inserts (Id, Name) rows through the proxy.
  void Insert(TnxSqlTableProxy& t, std::int32_t aId, const std::string& aName) {
    t.Insert();
    t.FieldC(0)->SetValue(TVariant(aId), false, false);
    if (!aName.empty()) t.FieldC(1)->SetValue(TVariant(aName), false, false);
    ASSERT_EQ(t.Post(false), 0u) << LastMessage();
  }

  // Set by a fixture's constructor: the tables open on the counting double.
  bool UseCountingCursor = false;
  TTempFolder Folder;
  TEngine E;
  TnxServerSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxSqlDatabaseProxy* Proxy = nullptr;
};

}  // namespace korvi::test
