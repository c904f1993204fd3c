#pragma once
// Test kit of the server: an engine over a folder of its own, sessions and databases opened the way
// the database access layer opens them, a small table layout, a table cursor that reads records in
// their stored order (the server's own table cursor comes later; this one implements only what the
// tests drive: reads, bookmarks, BLOBs, inserts and the content lock), and an extender that counts
// and can refuse actions.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/tests/StorageTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi::test {

// The calling thread's last error text (what a client shows).
inline std::string LastMessage() {
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  return msg;
}

// An engine that is started over its own temporary folder and stopped at the end.
class TEngine {
public:
  explicit TEngine(TnxServerEngineOptions aOptions = 0, const std::string& aExtension = "nx1") {
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(64);
    Engine->SetTableExtension(aExtension);
    Engine->SetOptions(aOptions);
    Engine->SetActive(true);
  }
  ~TEngine() {
    if (Engine) Engine->SetActive(false);
  }
  TnxServerSession* Session(std::uint32_t aTimeout = 10000, const std::string& aUser = std::string(),
                            const std::string& aFrom = std::string()) {
    TnxAbstractSession* s = nullptr;
    TnxErrorCode r = Engine->SessionOpen(s, aUser, "", aFrom, aTimeout);
    if (r != 0) throw std::runtime_error("session refused: " + std::to_string(r));
    return static_cast<TnxServerSession*>(s);
  }
  TnxServerDatabase* Database(TnxServerSession* aSession, const std::string& aPath,
                              TnxAbstractTransContext* aContext = nullptr, TnxOpenMode aMode = omReadWrite,
                              TnxShareMode aShare = smShared, std::uint32_t aTimeout = 10000) {
    TnxAbstractDatabase* d = nullptr;
    TnxErrorCode r = aSession->DatabaseOpen(d, "Path", aPath, aContext, aMode, aShare, aTimeout);
    if (r != 0) throw std::runtime_error("database refused: " + std::to_string(r) + " " + LastMessage());
    return static_cast<TnxServerDatabase*>(d);
  }
  std::unique_ptr<TnxServerEngine> Engine;
};

// Id (Int32, required), Name (null-terminated string of 40), Data (BLOB); no index but the
// sequential one.
inline std::unique_ptr<TnxDataDictionary> SampleDictionary(bool aWithBlob = true) {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Name", "", nxtNullString, 40, 0, false);
  if (aWithBlob) {
    f.AddField("Data", "", nxtBlob, 0, 0, false);
    d->AddBlobDescriptor();
  }
  return d;
}

inline std::vector<std::uint8_t> SampleRecord(TnxFieldsDescriptor* aFields, std::int32_t aId, const std::string& aName) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(aFields->RecordLength()) + 4);
  aFields->InitRecord(r.data());
  aFields->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
  if (!aName.empty()) aFields->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(aName));
  return r;
}

// ---- A table cursor for the tests ---------------------------------------------------------------

class TTestTableCursor : public TnxServerBaseCursor {
public:
  TTestTableCursor(TnxServerDatabase* aDatabase, TnxServerBaseTable* aTable, TnxShareMode aShare, TnxOpenMode aMode,
                   std::uint32_t aTimeout)
      : TnxServerBaseCursor(aDatabase, aTimeout, aMode), Table(aTable) {
    sbcSetShareMode(aShare);
    aTable->sbtAttachCursor(this);
  }
  ~TTestTableCursor() override { Table->sbtDetachCursor(this); }

  // Installs this class as the engine's table cursor (and takes it out again).
  static void Install() {
    nxSetTableCursorFactory([](TnxServerDatabase* aDb, TnxServerBaseTable* aTable, TnxShareMode aShare,
                               TnxOpenMode aMode, std::uint32_t aTimeout, bool) -> TnxServerBaseCursor* {
      return nxCreateServerObject<TTestTableCursor>(aDb, aTable, aShare, aMode, aTimeout);
    });
  }
  static void Uninstall() { nxSetTableCursorFactory(nxDefaultTableCursorFactory()); }

  TnxServerBaseTable* sbcBaseTable() override { return Table; }
  TnxDataDictionary* FetchDictionary() override { return Table->Root()->Dictionary(); }
  TnxBaseTableDescriptor* FetchTableDescriptor() override { return Table->TableDescriptor(); }
  std::string acGetFullName() override { return Table->FullName(); }

  TnxErrorCode sbcBeginContentLock(bool aExclusive, bool aConditional) override {
    if (TnxServerTransaction* t = ActiveTrans()) {
      TnxErrorCode r = t->stLockTable(Table->Root(), aExclusive, aConditional, &sbcLockFailureReason, DBIERR_FILELOCKED);
      return r == 0 ? 0 : sbcLockFailureError(r);
    }
    Table->Root()->srtBeginRead();
    ++ReadLocks;
    return 0;
  }
  void sbcEndContentLock() override {
    if (ReadLocks > 0) {
      --ReadLocks;
      Table->Root()->srtEndRead();
    }
  }

  void sbcSetToBegin() override { Pos = 0; }
  void sbcSetToEnd() override { Pos = -1; }
  TnxErrorCode sbcRecordGetNext(TnxLockType, std::uint8_t* aData) override {
    if (Pos < 0) return DBIERR_EOF;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(FieldsDescriptor()->RecordLength()));
    std::int64_t from = Pos;
    while (true) {
      std::int64_t ref = 0;
      Table->RecordEngine()->ReadNextRecord(ActiveTrans(), from, ref, buf.data());
      if (ref == 0) {
        Pos = -1;
        return DBIERR_EOF;
      }
      from = ref;
      if (sbcFilter && sbcFilter->Active() && !sbcFilter->MatchesBuffer(buf.data())) continue;
      Pos = ref;
      if (aData) std::memcpy(aData, buf.data(), buf.size());
      return 0;
    }
  }
  TnxErrorCode sbcRecordGetPrior(TnxLockType, std::uint8_t* aData) override {
    std::int64_t ref = 0;
    if (Pos == 0) return DBIERR_BOF;
    Table->RecordEngine()->ReadPrevRecord(ActiveTrans(), Pos < 0 ? 0 : Pos, ref, aData);
    if (ref == 0) {
      Pos = 0;
      return DBIERR_BOF;
    }
    Pos = ref;
    return 0;
  }
  TnxErrorCode sbcRecordGet(TnxLockType, std::uint8_t* aData) override {
    if (Pos <= 0) return DBIERR_NOCURRREC;
    Table->RecordEngine()->ReadRecord(ActiveTrans(), Pos, aData);
    return 0;
  }
  TnxErrorCode sbcRecordInsert(TnxLockType, TnxInsertOptions, std::uint8_t* aData) override {
    if (sbcIsReadOnly) return sbcReadOnlyError();
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    TnxErrorCode r = sbcBeginContentLock(true, false);
    if (r != 0) return r;
    std::int64_t ref = 0;
    Table->RecordEngine()->AddRecord(t, ref, aData);
    Pos = ref;
    return 0;
  }
  TnxErrorCode sbcGetBookmarkSize(std::uint32_t& aSize) override {
    aSize = 8;
    return 0;
  }
  TnxErrorCode sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) override {
    if (Pos <= 0) return DBIERR_NOCURRREC;
    if (aSize < 8) return DBIERR_INVALIDPARAM;
    nxPutInt64(aBookmark, Pos);
    return 0;
  }
  TnxErrorCode sbcBlobCreate(std::int32_t, std::int64_t& aBlobNr) override {
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    TnxErrorCode r = sbcBeginContentLock(true, false);
    if (r != 0) return r;
    Table->BlobEngine()->AddBlob(t, aBlobNr);
    return 0;
  }
  TnxErrorCode sbcBlobWrite(std::int32_t, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override {
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    Table->BlobEngine()->Write(t, aBlobNr, aOffset, aLen, aBlob);
    return 0;
  }
  TnxErrorCode sbcBlobTruncate(std::int32_t, std::int64_t aBlobNr, std::uint32_t aLen) override {
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    Table->BlobEngine()->Truncate(t, aBlobNr, aLen);
    return 0;
  }
  TnxErrorCode sbcBlobDelete(std::int32_t, std::int64_t aBlobNr) override {
    TnxServerTransaction* t = ActiveTrans();
    if (!t) return DBIERR_NOACTIVETRAN;
    Table->BlobEngine()->DeleteBlob(t, aBlobNr);
    return 0;
  }
  TnxErrorCode sbcBlobGetLength(std::int32_t, std::int64_t aBlobNr, std::uint32_t& aLength, bool) override {
    if (FailLengthOf.count(aBlobNr)) return DBIERR_READERR;
    return Table->BlobEngine()->GetBlobLength(ActiveTrans(), aBlobNr, nullptr, aLength);
  }
  TnxErrorCode sbcBlobRead(std::int32_t, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool) override {
    if (FailReadOf.count(aBlobNr)) return DBIERR_READERR;
    return Table->BlobEngine()->Read(ActiveTrans(), aBlobNr, aOffset, aLen, nullptr, aStream);
  }
  InxFieldsSource* sbcGetKeyFieldsSource() override { return FieldsDescriptor(); }
  TnxErrorCode sbcRangeSet(std::int32_t, std::int32_t, bool, const std::uint8_t*, bool, std::int32_t, std::int32_t,
                           bool, const std::uint8_t*, bool) override {
    HasRange = true;
    return RangeSetResult;
  }
  void sbcRangeReset() override { HasRange = false; }
  TnxErrorCode sbcAutoIncSet(std::uint32_t) override { return 0; }
  std::uint32_t sbcAutoIncGet() override {
    return Table->AutoIncEngine() ? Table->AutoIncEngine()->ReadAutoIncValue(ActiveTrans()) : 0;
  }
  std::string sbcGetRootName() override { return Table->Root()->TableName(); }
  TnxIndexPathPosition sbcGetPosition() override { return Pos == 0 ? ippBof : Pos < 0 ? ippEof : ippOnKey; }
  TnxErrorCode sbcSetToCursor(TnxAbstractCursor* aCursor) override {
    auto* other = dynamic_cast<TTestTableCursor*>(aCursor);
    if (!other) return DBIERR_INVALIDHNDL;
    Pos = other->Pos;
    return 0;
  }

  // What the tests do not drive.
  TnxErrorCode NotHere() { return DBIERR_NOTSUPPORTED; }
  TnxErrorCode GetRecordCountExAsync(TnxRecordCountOption, TnxAbstractTaskInfo*& aTaskInfo) override {
    aTaskInfo = nullptr;
    return NotHere();
  }
  TnxErrorCode sbcSwitchToIndex(const std::string&, std::int32_t, bool) override { return NotHere(); }
  TnxErrorCode sbcGetIndexID(std::int32_t& aIndexID) override {
    aIndexID = 0;
    return 0;
  }
  TnxErrorCode sbcRecordInsertBatch(TnxMemoryStream&) override { return NotHere(); }
  TnxErrorCode sbcCopyRecords(TnxAbstractCursor*, TnxBlobCopyMode, std::int32_t, bool) override { return NotHere(); }
  TnxErrorCode sbcDeleteRecords() override { return NotHere(); }
  TnxErrorCode sbcBlobCreateLink(std::int32_t, const std::string&, std::int64_t, std::int64_t&) override {
    return NotHere();
  }
  bool sbcBlobIsLink(std::int32_t, std::int64_t, std::string&, std::int64_t&) override { return false; }
  TnxErrorCode sbcRecordModify(std::uint8_t*, bool) override { return NotHere(); }
  TnxErrorCode sbcRecordDelete(std::uint8_t*) override { return NotHere(); }
  TnxErrorCode sbcGetRecordCount(TnxRecordCountOption, std::uint32_t& aCount, bool) override {
    aCount = 0;
    return NotHere();
  }
  TnxErrorCode sbcChangePassword(const std::string&) override { return NotHere(); }
  TnxErrorCode sbcDuplicate(TnxOpenMode, TnxAbstractCursor*& aNew, bool) override {
    aNew = nullptr;
    return NotHere();
  }
  void sbcIterate(std::uint8_t**, const TnxKeyIterator&, const TnxRecordIterator&, bool, void*) override {}
  bool sacHasKey(std::int32_t, const TVariant&) override { return false; }
  std::int64_t sacGetRefNr() override { return Pos; }
  void sacSetRefNr(std::int64_t aRefNr) override { Pos = aRefNr; }
  TnxErrorCode sacGetRecordByID(std::int64_t aRefNr, std::uint8_t* aBuffer) override {
    Table->RecordEngine()->ReadRecord(ActiveTrans(), aRefNr, aBuffer);
    return 0;
  }
  TnxErrorCode sbcSetToFilter(TnxBaseFilterEngine*, TnxBaseFilterEngine*, bool) override { return NotHere(); }
  TnxErrorCode sbcCompareBookmarks(const std::uint8_t*, const std::uint8_t*, std::uint32_t, int&) override {
    return NotHere();
  }
  TnxErrorCode sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t) override {
    Pos = nxGetInt64(aBookmark);
    return 0;
  }
  TnxErrorCode sbcBookmarkAsVariant(const std::uint8_t*, std::uint32_t, TVariant&) override { return NotHere(); }
  TnxErrorCode sbcRecNoGet(std::uint32_t&, bool) override { return NotHere(); }
  TnxErrorCode sbcRecNoSet(std::uint32_t, bool) override { return NotHere(); }
  TnxErrorCode sbcRecordIsLocked(TnxLockType, TnxLockPresent&) override { return NotHere(); }
  TnxErrorCode sbcRecordLockRelease(bool) override { return NotHere(); }
  void sbcAutoIncSetDirect(std::uint32_t) override {}
  TnxErrorCode sbcSetToKey(TnxSearchKeyAction, std::int32_t, std::int32_t, bool, const std::uint8_t*) override {
    return NotHere();
  }
  TnxErrorCode sbcRecordGetForKey(std::int32_t, std::int32_t, bool, const std::uint8_t*, std::uint8_t*, bool,
                                  bool) override {
    return DBIERR_RECNOTFOUND;
  }
  TnxErrorCode sbcCompareKeys(std::int32_t, std::int32_t, bool, const std::uint8_t*, bool, const std::uint8_t*,
                              int&) override {
    return NotHere();
  }
  TnxErrorCode sbcBlobCreateFile(std::int32_t, const std::string&, std::int64_t&) override { return NotHere(); }
  TnxErrorCode sbcBlobFree(std::int32_t, std::int64_t) override { return 0; }
  TnxErrorCode sbcBlobModified(std::int32_t, std::int64_t, bool& aModified) override {
    aModified = false;
    return 0;
  }
  TnxErrorCode sbcTableStreamGetList(TStringList&, bool) override { return NotHere(); }
  // Named streams are written in a transaction of their own (a rename writes the stored name).
  TnxErrorCode sbcTableStreamWrite(const std::string& aName, TStream& aStream, bool) override {
    TnxErrorCode r = sbcTransContext->stcTransactionStart(false, false, false, true, false);
    if (r != 0) return r;
    r = sbcBeginContentLock(true, false);
    if (r == 0) r = Table->Root()->StreamEngine()->WriteNamedStream(ActiveTrans(), aName, aStream);
    if (r == 0) return sbcTransContext->stcTransactionCommit();
    sbcTransContext->stcTransactionRollback();
    return r;
  }
  TnxErrorCode sbcTableStreamRead(const std::string&, TStream&, bool) override { return NotHere(); }
  TnxErrorCode sbcTableStreamDelete(const std::string&, bool) override { return NotHere(); }
  TnxLockPresent sbcTableIsLocked(TnxLockType) override { return lpNotAtAll; }
  TnxErrorCode sbcTableLockAcquire(TnxLockType) override { return NotHere(); }
  TnxErrorCode sbcTableLockRelease(TnxLockType, bool) override { return NotHere(); }
  std::string sbcExtractPassword() override { return std::string(); }

  TnxServerBaseTable* Table;
  std::int64_t Pos = 0;  // 0 before the first record, -1 after the last
  int ReadLocks = 0;
  bool HasRange = false;
  TnxErrorCode RangeSetResult = 0;
  std::set<std::int64_t> FailLengthOf, FailReadOf;
};

// Installs the test cursor for a test's duration.
struct TCursorScope {
  TCursorScope() { TTestTableCursor::Install(); }
  ~TCursorScope() { TTestTableCursor::Uninstall(); }
};

// ---- An extender that counts actions and can refuse them ----------------------------------------

class TRecordingExtender : public TnxBaseEngineExtender {
public:
  TRecordingExtender(TnxBaseEngineMonitor* aMonitor, TnxExtendableServerObject* aObject, TnxEngineActions aActions = {})
      : TnxBaseEngineExtender(aMonitor, aObject, aActions) {}
  TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TVarRecs& aArgs) override {
    Calls.push_back({aAction, aBefore});
    // A creation is told once it happened: its answer refuses it too.
    bool asks = aBefore || aAction == eaCreate || aAction == eaChildCreate;
    if (asks && Refuse.count(aAction)) return Refuse.at(aAction);
    return 0;
  }
  std::vector<std::pair<TnxEngineAction, bool>> Calls;
  std::map<TnxEngineAction, TnxErrorCode> Refuse;
  int Count(TnxEngineAction aAction, bool aBefore) const {
    int n = 0;
    for (auto& c : Calls)
      if (c.first == aAction && c.second == aBefore) ++n;
    return n;
  }
};

// A monitor that attaches a recording extender to every object of the classes it is given.
class TRecordingMonitor : public TnxBaseEngineMonitor {
public:
  using TnxBaseEngineMonitor::TnxBaseEngineMonitor;
  void ExtendableObjectCreated(TnxExtendableServerObject* aObject) override {
    if (Filter && !Filter(aObject)) return;
    auto* e = new TRecordingExtender(this, aObject, Actions);
    e->Refuse = Refuse;
    Made.push_back(aObject);
  }
  std::function<bool(TnxExtendableServerObject*)> Filter;
  TnxEngineActions Actions;
  std::map<TnxEngineAction, TnxErrorCode> Refuse;
  std::vector<TnxExtendableServerObject*> Made;
};

}  // namespace korvi::test
