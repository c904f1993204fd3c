// The BLOB handlers between a table cursor and its BLOB engine: the null handler refuses, the
// passthrough handler hands everything to the engine, and the caching handler keeps a cursor's
// changes to stored BLOBs aside until the record is posted. The server's cursors are played by
// small doubles that make the handler calls the server's table cursor makes (nested transaction
// when the handler needs one, hooks before and after each record change).

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxsrBlobHandlers.h"
#include "engine/storage/tests/BlobKit.h"

namespace korvi {
namespace {

using test::Bytes;
using test::CodeOf;
using test::TBlobTable;

constexpr TnxErrorCode kNotFound = 8710;
constexpr TnxErrorCode kKeyViolation = 9729;

std::string LastMessage() {
  TnxErrorCode code = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  return msg;
}

std::vector<std::uint8_t> StreamBytes(TnxMemoryStream& aStream) {
  return std::vector<std::uint8_t>(aStream.Memory(), aStream.Memory() + aStream.Size());
}

// Answers links from a map of its own and counts the calls.
class TTestLinkHandler : public TnxBaseBlobLinkHandler {
 public:
  TTestLinkHandler() : TnxBaseBlobLinkHandler(nullptr) {}
  TnxErrorCode BlobLinkRead(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t aOffset,
                            std::uint32_t aLen, TStream& aStream) override {
    ++Reads;
    const std::string& s = Sources[aTableName];
    if (aOffset < s.size()) aStream.WriteBuffer(s.data() + aOffset, std::min<std::size_t>(aLen, s.size() - aOffset));
    return aBlobNr == 1 ? 0 : kNotFound;
  }
  TnxErrorCode BlobLinkGetLength(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t& aLength) override {
    ++Lengths;
    aLength = static_cast<std::uint32_t>(Sources[aTableName].size());
    return aBlobNr == 1 ? 0 : kNotFound;
  }
  std::map<std::string, std::string> Sources;
  int Reads = 0, Lengths = 0;
};

// A cursor double: its table's BLOB engine behind a BLOB handler, records in memory keyed by the
// first field when the table has an index. The table cursor of the test posts records as the
// server does: the handler's hooks around the change, in a nested transaction when the handler
// (or the cursor) needs one.
class TTestCursor : public TnxBlobHandlerCursor {
 public:
  TTestCursor(TBlobTable& aTable, TnxBaseBlobEngine* aEngine, TnxDataDictionary* aDict, TnxBaseTransaction*& aTrans)
      : Table(aTable), Engine(aEngine), Dict(aDict), Trans(aTrans) {}

  TnxFieldsDescriptor* Fields() const { return Dict->FieldsDescriptor(); }
  std::vector<std::uint8_t> NewRecord() const {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(Fields()->RecordLength()));
    Fields()->InitRecord(r.data());
    return r;
  }
  static std::int64_t KeyOf(TnxFieldsDescriptor* aFields, const std::uint8_t* aRecord) {
    std::uint8_t v[8] = {};
    bool isNull = false;
    aFields->GetRecordField(0, aRecord, isNull, v);
    return nxGetInt64(v);
  }

  // ---- Server cursor operations ----
  TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                bool aReadOrg) override {
    return Guard([&] { return Handler->BlobGetLength(Trans, aFieldNo, aReadOrg, aBlobNr, aLength); });
  }
  TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool aReadOrg) override {
    return Guard([&] { return Handler->BlobRead(Trans, aFieldNo, aReadOrg, aBlobNr, aOffset, aLen, aStream); });
  }
  TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override {
    return Guard([&] { return Handler->BlobWrite(Trans, aFieldNo, aBlobNr, aOffset, aLen, aBlob); });
  }
  TnxErrorCode sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aLen) override {
    return Guard([&] { return Handler->BlobTruncate(Trans, aFieldNo, aBlobNr, aLen); });
  }
  TnxErrorCode sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aName, std::int64_t& aSrc,
                             bool& aIsLink) override {
    return Guard([&] {
      aIsLink = Handler->BlobIsLink(Trans, aFieldNo, aBlobNr, aName, aSrc);
      return TnxErrorCode(0);
    });
  }
  TnxErrorCode sbcBlobCopyPrim(TnxBlobHandlerCursor* aSrc, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                               std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr,
                               std::uint32_t aMaxLength) override {
    ++Copies;
    if (TnxErrorCode c = Guard([&] { return Handler->BlobCreate(Trans, aDestFieldNo, aDestBlobNr); })) return c;
    return CopyInto(aSrc, aSrcFieldNo, aBlobNr, aDestBlobNr, aMaxLength);
  }
  TnxErrorCode sbcBlobCopyContentPrim(TnxBlobHandlerCursor* aSrc, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                                      std::int32_t, std::int64_t aDestBlobNr, std::uint32_t aMaxLength) override {
    // Straight into the table's BLOB, past the handler.
    if (TnxErrorCode c = Guard([&] {
          Engine->Truncate(Trans, aDestBlobNr, 0);
          return TnxErrorCode(0);
        }))
      return c;
    return CopyInto(aSrc, aSrcFieldNo, aBlobNr, aDestBlobNr, aMaxLength);
  }
  TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t, bool aDirectKey, const std::uint8_t* aKeyData,
                               std::uint8_t* aData, bool, bool) override {
    if (aFieldCount != 1 || aDirectKey) return DBIERR_INVALIDPARAM;
    auto it = Records.find(KeyOf(Fields(), aKeyData));
    if (it == Records.end()) return kNotFound;
    std::copy(it->second.begin(), it->second.end(), aData);
    Current = it->first;
    HasCurrent = true;
    return 0;
  }
  TnxErrorCode RecordInsert(const std::uint8_t* aData) override {
    if (FailInserts) return EnxBaseException::nxSetMessage(kKeyViolation, std::string("made to fail"));
    std::int64_t key = KeyOf(Fields(), aData);
    if (Records.count(key)) return kKeyViolation;
    Records[key].assign(aData, aData + Fields()->RecordLength());
    return 0;
  }
  TnxErrorCode RecordDelete() override {
    if (!HasCurrent || !Records.count(Current)) return 8709;
    // The result set's own handler deletes the record's BLOBs after the delete.
    std::vector<std::uint8_t> rec = Records[Current];
    Records.erase(Current);
    HasCurrent = false;
    return Handler->AfterDelete(Trans, rec.data());
  }
  TnxErrorCode sbcGetRecordCount(std::uint32_t& aRecCount) override {
    aRecCount = static_cast<std::uint32_t>(Records.size());
    return 0;
  }
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t, bool) override {
    return Dict->GetIndexFromName(aIndexName) >= 0 ? 0 : 10022;
  }
  TnxErrorCode CreateResultSet(TnxDataDictionary* aDictionary,
                               std::unique_ptr<TnxBlobHandlerCursor>& aCursor) override {
    ++ResultSets;
    // The result set keeps its BLOBs in a table of its own.
    auto c = std::make_unique<TTestCursor>(Table, CacheEngine, aDictionary, Trans);
    c->OwnHandler =
        std::make_unique<TnxPassthroughBlobHandler>(nullptr, CacheEngine, nullptr, aDictionary->FieldsDescriptor());
    c->Handler = c->OwnHandler.get();
    LastCache = c.get();
    aCursor = std::move(c);
    return 0;
  }

  // ---- Record changes as the server's table cursor makes them ----
  TnxErrorCode Insert(std::vector<std::uint8_t>& aRecord) {
    return Posted([&] { return Handler->BeforeInsert(Trans, aRecord.data()); }, [] { return TnxErrorCode(0); });
  }
  TnxErrorCode Modify(const std::vector<std::uint8_t>& aOld, std::vector<std::uint8_t>& aNew) {
    return Posted([&] { return Handler->BeforeModify(Trans, aNew.data()); },
                  [&] { return Handler->AfterModify(Trans, aOld.data(), aNew.data()); });
  }
  TnxErrorCode Delete(const std::vector<std::uint8_t>& aRecord) { return Handler->AfterDelete(Trans, aRecord.data()); }

  TBlobTable& Table;
  TnxBaseBlobEngine* Engine;
  TnxBaseBlobEngine* CacheEngine = nullptr;
  TnxDataDictionary* Dict;
  TnxBaseTransaction*& Trans;
  TnxBaseBlobHandler* Handler = nullptr;
  std::unique_ptr<TnxBaseBlobHandler> OwnHandler;
  TTestCursor* LastCache = nullptr;
  std::map<std::int64_t, std::vector<std::uint8_t>> Records;
  std::int64_t Current = 0;
  bool HasCurrent = false;
  bool FailInserts = false;
  int Copies = 0, ResultSets = 0, NestedWrites = 0;

 private:
  template <class F>
  TnxErrorCode Guard(F aAction) {
    try {
      return aAction();
    } catch (const std::exception& e) {
      return nxConvertException(e);
    }
  }
  TnxErrorCode CopyInto(TnxBlobHandlerCursor* aSrc, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                        std::int64_t aDestBlobNr, std::uint32_t aMaxLength) {
    std::uint32_t len = 0;
    if (TnxErrorCode c = aSrc->sbcBlobGetLength(aSrcFieldNo, aBlobNr, len, false)) return c;
    len = std::min(len, aMaxLength);
    constexpr std::uint32_t kPiece = 1u << 20;
    for (std::uint32_t off = 0; off < len; off += kPiece) {
      TnxMemoryStream ms;
      if (TnxErrorCode c = aSrc->sbcBlobRead(aSrcFieldNo, aBlobNr, off, std::min(kPiece, len - off), ms, false))
        return c;
      if (TnxErrorCode c = Guard([&] {
            Engine->Write(Trans, aDestBlobNr, off, static_cast<std::uint32_t>(ms.Size()), ms.Memory());
            return TnxErrorCode(0);
          }))
        return c;
    }
    return 0;
  }
  template <class Before, class After>
  TnxErrorCode Posted(Before aBefore, After aAfter) {
    bool nested = Handler->NeedNested();
    if (nested) {
      Trans->StartNested(true);
      ++NestedWrites;
    }
    TnxErrorCode code = aBefore();
    bool afterFailed = false;
    if (code == 0) {
      code = aAfter();
      afterFailed = code != 0;
    }
    if (nested) {
      if (code == 0)
        Trans->Commit();
      else
        Trans->Rollback();
    }
    // A failed step after the change leaves a transaction that can only be rolled back.
    if (afterFailed) Trans->MarkCorrupted();
    return code;
  }
};

// A table with two BLOB fields, its cursor and the cursor's handler; the cache of a caching
// handler lives in a second BLOB engine on the same file.
class Handlers : public ::testing::Test {
 protected:
  Handlers() : T("nx1xSimple") {
    Dict.FieldsDescriptor()->AddField("Id", "", nxtInt64, 0, 0, true);
    Dict.FieldsDescriptor()->AddField("Pic", "", nxtBlob, 0, 0, false);
    Dict.FieldsDescriptor()->AddField("Name", "", nxtInt32, 0, 0, false);
    Dict.FieldsDescriptor()->AddField("Doc", "", nxtBlob, 0, 0, false);
    CacheEngine = std::make_unique<TnxSimpleBlobEngine>(nullptr, T.Table->Main.get(), nxNewTableFileVersion);
    Cursor = std::make_unique<TTestCursor>(T, T.Engine.get(), &Dict, Trans);
    Cursor->CacheEngine = CacheEngine.get();
    Tx = T.Db->Begin(false);
    Trans = Tx.get();
  }
  ~Handlers() override {
    if (Cursor) Cursor->OwnHandler.reset();
    Cursor.reset();
  }
  void UseCaching() {
    Cursor->OwnHandler =
        std::make_unique<TnxCachingBlobHandler>(Cursor.get(), nullptr, T.Engine.get(), &Links, Dict.FieldsDescriptor());
    Cursor->Handler = Cursor->OwnHandler.get();
  }
  void UsePassthrough() {
    Cursor->OwnHandler =
        std::make_unique<TnxPassthroughBlobHandler>(nullptr, T.Engine.get(), &Links, Dict.FieldsDescriptor());
    Cursor->Handler = Cursor->OwnHandler.get();
  }
  TnxBaseBlobHandler& H() { return *Cursor->Handler; }
  // A stored BLOB of the table, made past the handler.
  std::int64_t Stored(const std::vector<std::uint8_t>& aBytes) {
    std::int64_t nr = T.Add(Trans);
    T.Write(Trans, nr, 0, aBytes);
    return nr;
  }
  std::vector<std::uint8_t> Record(std::int64_t aId, std::int64_t aPic, std::int64_t aDoc = 0) {
    std::vector<std::uint8_t> r = Cursor->NewRecord();
    std::uint8_t v[8];
    nxPutInt64(v, aId);
    Dict.FieldsDescriptor()->SetRecordField(0, r.data(), v);
    if (aPic != -1) {
      nxPutInt64(v, aPic);
      Dict.FieldsDescriptor()->SetRecordField(1, r.data(), v);
    }
    if (aDoc != -1 && aDoc != 0) {
      nxPutInt64(v, aDoc);
      Dict.FieldsDescriptor()->SetRecordField(3, r.data(), v);
    }
    return r;
  }
  bool PicIsNull(const std::vector<std::uint8_t>& aRecord) {
    return Dict.FieldsDescriptor()->IsRecordFieldNull(1, aRecord.data());
  }
  std::vector<std::uint8_t> ReadVia(std::int64_t aNr, bool aReadOld = false) {
    TnxMemoryStream ms;
    TnxErrorCode c = H().BlobRead(Trans, 1, aReadOld, aNr, 0, 0xFFFFFFFFu, ms);
    if (c != 0) throw EnxBaseException(c);
    return StreamBytes(ms);
  }
  bool Modified(std::int64_t aNr) {
    bool changed = false;
    EXPECT_EQ(H().BlobModified(Trans, 1, aNr, changed), 0u);
    return changed;
  }

  TBlobTable T;
  TnxDataDictionary Dict;
  TTestLinkHandler Links;
  std::unique_ptr<TnxSimpleBlobEngine> CacheEngine;
  std::unique_ptr<test::TTestTransaction> Tx;
  TnxBaseTransaction* Trans = nullptr;
  std::unique_ptr<TTestCursor> Cursor;
};

// ---- Null and passthrough -----------------------------------------------------------------------

TEST_F(Handlers, NullHandlerRefusesEveryBlobOperation) {
  TnxNullBlobHandler h(nullptr);
  std::int64_t nr = 5;
  bool flag = false;
  std::uint32_t len = 0;
  TnxMemoryStream ms;
  std::uint8_t x = 0;
  std::function<TnxErrorCode()> ops[] = {
      [&] { return h.BlobCreate(Trans, 1, nr); },
      [&] { return h.BlobCreateFile(Trans, 1, "a.bin", nr); },
      [&] { return h.BlobCreateLink(Trans, 1, "T", 1, nr); },
      [&] { return h.BlobDelete(Trans, 1, nr); },
      [&] { return h.BlobFree(Trans, 1, nr, flag); },
      [&] { return h.BlobTruncate(Trans, 1, nr, 0); },
      [&] { return h.BlobWrite(Trans, 1, nr, 0, 1, &x); },
      [&] { return h.BlobGetLength(Trans, 1, false, nr, len); },
      [&] { return h.BlobRead(Trans, 1, false, nr, 0, 1, ms); },
      [&] { return h.BlobModified(Trans, 1, nr, flag); },
  };
  for (auto& op : ops) {
    EnxBaseException::SetLastConvertedException(0, "");
    EXPECT_EQ(op(), DBIERR_NOTSUPPORTED);
    EXPECT_EQ(LastMessage(), "Operation not supported by TnxNullBlobHandler");
  }
  std::string name = "left over";
  std::int64_t src = 0;
  EXPECT_FALSE(h.BlobIsLink(Trans, 1, nr, name, src));
  EXPECT_EQ(name, "");
  std::vector<std::uint8_t> rec = Record(1, 77);
  EXPECT_EQ(h.BeforeInsert(Trans, rec.data()), 0u);
  EXPECT_EQ(h.BeforeModify(Trans, rec.data()), 0u);
  EXPECT_EQ(h.AfterModify(Trans, rec.data(), rec.data()), 0u);
  EXPECT_EQ(h.AfterDelete(Trans, rec.data()), 0u);
  EXPECT_FALSE(h.NeedNested());
  EXPECT_EQ(rec, Record(1, 77)) << "the hooks leave the record alone";
}

TEST_F(Handlers, PassthroughHandsEverythingToTheEngine) {
  UsePassthrough();
  std::int64_t nr = 0;
  ASSERT_EQ(H().BlobCreate(Trans, 1, nr), 0u);
  std::vector<std::uint8_t> data = Bytes(5000, 1);
  ASSERT_EQ(H().BlobWrite(Trans, 1, nr, 0, 5000, data.data()), 0u);
  EXPECT_EQ(T.Read(Trans, nr), data) << "written into the table at once";
  ASSERT_EQ(H().BlobTruncate(Trans, 1, nr, 100), 0u);
  std::uint32_t len = 0;
  ASSERT_EQ(H().BlobGetLength(Trans, 1, false, nr, len), 0u);
  EXPECT_EQ(len, 100u);
  EXPECT_EQ(ReadVia(nr), std::vector<std::uint8_t>(data.begin(), data.begin() + 100));
  // Read-old and modified are not offered.
  TnxMemoryStream ms;
  EXPECT_EQ(H().BlobRead(Trans, 1, true, nr, 0, 10, ms), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "BlobRead with aReadOld = True is not supported by TnxPassthroughBlobHandler");
  EXPECT_EQ(H().BlobGetLength(Trans, 1, true, nr, len), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "BlobGetLength with aReadOld = True is not supported by TnxPassthroughBlobHandler");
  bool changed = false;
  EXPECT_EQ(H().BlobModified(Trans, 1, nr, changed), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "BlobModified not supported by TnxPassthroughBlobHandler");
  // Links are answered by the link handler.
  Links.Sources["Src"] = "linked bytes";
  std::int64_t link = 0;
  ASSERT_EQ(H().BlobCreateLink(Trans, 1, "Src", 1, link), 0u);
  ASSERT_EQ(H().BlobGetLength(Trans, 1, false, link, len), 0u);
  EXPECT_EQ(len, 12u);
  const std::string linked = "linked bytes";
  EXPECT_EQ(ReadVia(link), std::vector<std::uint8_t>(linked.begin(), linked.end()));
  EXPECT_EQ(Links.Reads, 1);
  EXPECT_EQ(Links.Lengths, 1);
  std::string name;
  std::int64_t src = 0;
  EXPECT_TRUE(H().BlobIsLink(Trans, 1, link, name, src));
  EXPECT_EQ(name, "Src");
  // Free only frees an empty BLOB.
  bool deleted = true;
  ASSERT_EQ(H().BlobFree(Trans, 1, nr, deleted), 0u);
  EXPECT_FALSE(deleted);
  std::int64_t empty = 0;
  H().BlobCreate(Trans, 1, empty);
  ASSERT_EQ(H().BlobFree(Trans, 1, empty, deleted), 0u);
  EXPECT_TRUE(deleted);
  // The record hooks: only the delete acts, on every BLOB field that is neither null nor 0.
  EXPECT_FALSE(H().NeedNested());
  std::vector<std::uint8_t> rec = Record(1, nr, link);
  std::vector<std::uint8_t> copy = rec;
  EXPECT_EQ(H().BeforeInsert(Trans, rec.data()), 0u);
  EXPECT_EQ(H().BeforeModify(Trans, rec.data()), 0u);
  EXPECT_EQ(H().AfterModify(Trans, rec.data(), rec.data()), 0u);
  EXPECT_EQ(rec, copy);
  std::vector<std::uint8_t> zero = Record(2, 0);  // a BLOB number 0 counts as none
  EXPECT_EQ(H().AfterDelete(Trans, zero.data()), 0u);
  EXPECT_EQ(H().AfterDelete(Trans, rec.data()), 0u);
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, nr); }), DBIERR_BLOBERROR);
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, link); }), DBIERR_BLOBERROR);
  EXPECT_EQ(Trans->CheckState(), 0u);
  // A failure inside the walk is a code and the transaction can only be rolled back.
  EXPECT_EQ(H().AfterDelete(Trans, rec.data()), DBIERR_BLOBERROR);
  EXPECT_EQ(Trans->CheckState(), DBIERR_NX_TRANSCORRUPTED);
  Tx->Rollback();
}

// A whole read with its length in one call answers what the length and then the read answer, in
// every state a BLOB can be in behind either handler: the table's own, empty, a link, one created
// through the handler, a copy changed in the cache and its old contents; refusals keep the code and
// message of the length and add nothing to the stream.
TEST_F(Handlers, ReadsWithTheirLengthAgreeWithLengthThenRead) {
  auto agrees = [&](std::int64_t aNr, bool aReadOld, const std::vector<std::uint8_t>& aWant, const char* aWhat) {
    TnxMemoryStream ms;
    ms.WriteBuffer("x", 1);
    std::uint32_t len = 777;
    ASSERT_EQ(H().BlobReadWithLength(Trans, 1, aReadOld, aNr, ms, len), 0u) << aWhat << ": " << LastMessage();
    std::vector<std::uint8_t> got = StreamBytes(ms);
    ASSERT_FALSE(got.empty()) << aWhat;
    EXPECT_EQ(got[0], std::uint8_t('x')) << aWhat << ": the bytes before stay";
    got.erase(got.begin());
    EXPECT_EQ(got, aWant) << aWhat;
    EXPECT_EQ(len, aWant.size()) << aWhat;
    EXPECT_EQ(ReadVia(aNr, aReadOld), aWant) << aWhat;
  };
  auto refused = [&](std::int64_t aNr, bool aReadOld, TnxErrorCode aCode, const std::string& aMessage) {
    TnxMemoryStream ms;
    std::uint32_t len = 777;
    EXPECT_EQ(H().BlobReadWithLength(Trans, 1, aReadOld, aNr, ms, len), aCode) << aMessage;
    if (!aMessage.empty()) {
      EXPECT_EQ(LastMessage(), aMessage);
    }
    EXPECT_EQ(ms.Size(), 0) << aMessage;
  };
  UsePassthrough();
  const std::int64_t stored = Stored(Bytes(3000, 7));
  const std::int64_t empty = T.Add(Trans);
  Links.Sources["Src"] = "linked bytes";
  std::int64_t link = 0, lost = 0;
  ASSERT_EQ(H().BlobCreateLink(Trans, 1, "Src", 1, link), 0u);
  ASSERT_EQ(H().BlobCreateLink(Trans, 1, "Src", 2, lost), 0u);
  const std::string linked = "linked bytes";
  agrees(stored, false, Bytes(3000, 7), "stored");
  agrees(empty, false, {}, "empty");
  agrees(link, false, std::vector<std::uint8_t>(linked.begin(), linked.end()), "link");
  refused(lost, false, kNotFound, "");
  refused(stored, true, DBIERR_NOTSUPPORTED,
          "BlobGetLength with aReadOld = True is not supported by TnxPassthroughBlobHandler");

  UseCaching();
  agrees(stored, false, Bytes(3000, 7), "stored, nothing cached");
  std::int64_t created = 0;
  ASSERT_EQ(H().BlobCreate(Trans, 1, created), 0u);
  const std::vector<std::uint8_t> fresh = Bytes(700, 8);
  ASSERT_EQ(H().BlobWrite(Trans, 1, created, 0, 700, fresh.data()), 0u);
  agrees(created, false, fresh, "created");
  const std::vector<std::uint8_t> patch = Bytes(50, 9);
  ASSERT_EQ(H().BlobWrite(Trans, 1, stored, 2990, 50, patch.data()), 0u);
  std::vector<std::uint8_t> changed = Bytes(3000, 7);
  changed.resize(2990);
  changed.insert(changed.end(), patch.begin(), patch.end());
  agrees(stored, false, changed, "changed in the cache");
  agrees(stored, true, Bytes(3000, 7), "the old contents of a changed one");
  ASSERT_EQ(H().BlobTruncate(Trans, 1, stored, 0), 0u);
  agrees(stored, false, {}, "emptied in the cache");
  Tx->Rollback();
}

// ---- Caching -----------------------------------------------------------------------------------

TEST_F(Handlers, CachingKeepsWritesAsideUntilTheRecordIsPosted) {
  UseCaching();
  std::int64_t nr = Stored(Bytes(3000, 2));
  std::vector<std::uint8_t> old = Record(1, nr);
  EXPECT_FALSE(H().NeedNested()) << "an empty cache needs no nested transaction";
  EXPECT_FALSE(Modified(nr));
  std::vector<std::uint8_t> patch = Bytes(50, 3);
  ASSERT_EQ(H().BlobWrite(Trans, 1, nr, 2990, 50, patch.data()), 0u);
  std::vector<std::uint8_t> want = Bytes(3000, 2);
  want.resize(2990);
  want.insert(want.end(), patch.begin(), patch.end());
  // The cursor sees its change, the table (and a read of the old values) does not.
  EXPECT_EQ(ReadVia(nr), want);
  EXPECT_EQ(ReadVia(nr, true), Bytes(3000, 2));
  EXPECT_EQ(T.Read(Trans, nr), Bytes(3000, 2));
  std::uint32_t len = 0;
  ASSERT_EQ(H().BlobGetLength(Trans, 1, false, nr, len), 0u);
  EXPECT_EQ(len, 3040u);
  EXPECT_TRUE(Modified(nr));
  EXPECT_TRUE(H().NeedNested());
  // Later writes and truncations go to the same copy.
  ASSERT_EQ(H().BlobTruncate(Trans, 1, nr, 3000), 0u);
  want.resize(3000);
  EXPECT_EQ(Cursor->LastCache->Copies, 1) << "one copy of the stored BLOB";
  EXPECT_EQ(Cursor->ResultSets, 1);
  // Posting the record carries the copy into the table, in a nested transaction.
  std::vector<std::uint8_t> rec = old;
  ASSERT_EQ(Cursor->Modify(old, rec), 0u);
  EXPECT_EQ(Cursor->NestedWrites, 1);
  EXPECT_EQ(T.Read(Trans, nr), want);
  EXPECT_EQ(ReadVia(nr), want);
  EXPECT_EQ(ReadVia(nr, true), want);
  EXPECT_FALSE(Modified(nr));
  EXPECT_FALSE(H().NeedNested());
  EXPECT_TRUE(Cursor->LastCache->Records.empty());
  EXPECT_EQ(Trans->CheckState(), 0u);
  Tx->Commit();
}

TEST_F(Handlers, CachingTruncationToZeroNullsTheFieldAndDeletesTheBlob) {
  UseCaching();
  std::int64_t nr = Stored(Bytes(100, 4));
  std::vector<std::uint8_t> old = Record(1, nr);
  ASSERT_EQ(H().BlobTruncate(Trans, 1, nr, 0), 0u);
  EXPECT_EQ(T.Read(Trans, nr), Bytes(100, 4)) << "the table keeps its BLOB until the record is posted";
  std::vector<std::uint8_t> rec = old;
  ASSERT_EQ(Cursor->Modify(old, rec), 0u);
  EXPECT_TRUE(PicIsNull(rec));
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, nr); }), DBIERR_BLOBERROR) << "the stored BLOB is gone";
  EXPECT_FALSE(H().NeedNested());
  EXPECT_EQ(Trans->CheckState(), 0u);
}

TEST_F(Handlers, CachingCreatedBlobsFreeAndInsert) {
  UseCaching();
  std::int64_t a = 0, b = 0;
  ASSERT_EQ(H().BlobCreate(Trans, 1, a), 0u);
  EXPECT_TRUE(Modified(a));
  // Created BLOBs are changed in place.
  std::vector<std::uint8_t> data = Bytes(700, 5);
  ASSERT_EQ(H().BlobWrite(Trans, 1, a, 0, 700, data.data()), 0u);
  EXPECT_EQ(T.Read(Trans, a), data);
  EXPECT_EQ(Cursor->LastCache->Copies, 0) << "created BLOBs are never copied";
  // Freeing a created BLOB deletes it and its entry, yet reports nothing deleted.
  ASSERT_EQ(H().BlobCreate(Trans, 1, b), 0u);
  bool deleted = true;
  ASSERT_EQ(H().BlobFree(Trans, 1, b, deleted), 0u);
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(Modified(b));
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, b, 0, 1); }), DBIERR_BLOBERROR);
  // Freeing an unchanged stored BLOB does nothing.
  std::int64_t stored = Stored(Bytes(10, 6));
  deleted = true;
  ASSERT_EQ(H().BlobFree(Trans, 1, stored, deleted), 0u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(T.Read(Trans, stored), Bytes(10, 6));
  // Inserting a record with the written BLOB and an empty created one: the entries go and the
  // empty BLOB is freed, its field null.
  std::int64_t empty = 0;
  ASSERT_EQ(H().BlobCreate(Trans, 3, empty), 0u);
  std::vector<std::uint8_t> rec = Record(1, a, empty);
  ASSERT_EQ(Cursor->Insert(rec), 0u);
  EXPECT_EQ(Cursor->NestedWrites, 1);
  EXPECT_FALSE(PicIsNull(rec));
  EXPECT_TRUE(Dict.FieldsDescriptor()->IsRecordFieldNull(3, rec.data()));
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, empty, 0, 1); }), DBIERR_BLOBERROR);
  EXPECT_FALSE(Modified(a));
  EXPECT_FALSE(H().NeedNested());
  EXPECT_EQ(T.Read(Trans, a), data);
  Tx->Commit();
}

TEST_F(Handlers, CachingDefersDeletionUntilTheRecordDropsTheBlob) {
  UseCaching();
  std::int64_t nr = Stored(Bytes(40, 7));
  std::vector<std::uint8_t> old = Record(1, nr);
  ASSERT_EQ(H().BlobDelete(Trans, 1, nr), 0u);
  EXPECT_EQ(T.Read(Trans, nr), Bytes(40, 7));
  // A BLOB whose deletion is deferred can be neither used nor deleted again.
  std::uint8_t x = 1;
  std::uint32_t len = 0;
  TnxMemoryStream ms;
  std::function<TnxErrorCode()> refused[] = {
      [&] { return H().BlobWrite(Trans, 1, nr, 0, 1, &x); },
      [&] { return H().BlobTruncate(Trans, 1, nr, 0); },
      [&] { return H().BlobRead(Trans, 1, false, nr, 0, 10, ms); },
      [&] { return H().BlobGetLength(Trans, 1, false, nr, len); },
      [&] { return H().BlobDelete(Trans, 1, nr); },
  };
  for (auto& op : refused) EXPECT_EQ(op(), DBIERR_BLOBERROR);
  std::string name;
  std::int64_t src = 0;
  EXPECT_FALSE(H().BlobIsLink(Trans, 1, nr, name, src));
  // The read of the old values still sees the stored BLOB.
  EXPECT_EQ(ReadVia(nr, true), Bytes(40, 7));
  // Posting the record without the BLOB deletes it.
  std::vector<std::uint8_t> rec = Record(1, -1);
  ASSERT_EQ(Cursor->Modify(old, rec), 0u);
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, nr, 0, 1); }), DBIERR_BLOBERROR);
  EXPECT_FALSE(H().NeedNested());
  EXPECT_EQ(Trans->CheckState(), 0u);
  // Deleting a modified stored BLOB drops its copy and defers the deletion.
  std::int64_t other = Stored(Bytes(10, 8));
  ASSERT_EQ(H().BlobWrite(Trans, 1, other, 0, 1, &x), 0u);
  ASSERT_EQ(H().BlobDelete(Trans, 1, other), 0u);
  ASSERT_EQ(Cursor->LastCache->Records.size(), 1u);
  std::vector<std::uint8_t> entry = Cursor->LastCache->Records.begin()->second;
  EXPECT_TRUE(TnxCachingBlobHandler::CacheDictionary()->FieldsDescriptor()->IsRecordFieldNull(
      TnxCachingBlobHandler::cfCachedBlob, entry.data()));
}

TEST_F(Handlers, CachingWithAnEmptyCacheStillDeletesTheRecordsBlobs) {
  UseCaching();
  std::int64_t a = Stored(Bytes(10, 9)), b = Stored(Bytes(20, 10));
  std::vector<std::uint8_t> rec = Record(1, a, b), before = rec;
  EXPECT_FALSE(H().NeedNested());
  EXPECT_EQ(H().BeforeInsert(Trans, rec.data()), 0u);
  EXPECT_EQ(H().BeforeModify(Trans, rec.data()), 0u);
  EXPECT_EQ(H().AfterModify(Trans, before.data(), Record(1, 0).data()), 0u);
  EXPECT_EQ(rec, before);
  EXPECT_EQ(T.Read(Trans, a), Bytes(10, 9));
  EXPECT_EQ(Cursor->ResultSets, 0) << "no cache is made for nothing";
  ASSERT_EQ(Cursor->Delete(rec), 0u);
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, a, 0, 1); }), DBIERR_BLOBERROR);
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, b, 0, 1); }), DBIERR_BLOBERROR);
  // With a cache entry for a deleted record's BLOB the entry goes too.
  std::int64_t c = Stored(Bytes(5, 11));
  std::uint8_t x = 0;
  ASSERT_EQ(H().BlobWrite(Trans, 1, c, 0, 1, &x), 0u);
  ASSERT_EQ(Cursor->Delete(Record(2, c)), 0u);
  EXPECT_FALSE(H().NeedNested());
  EXPECT_EQ(CodeOf([&] { T.Read(Trans, c, 0, 1); }), DBIERR_BLOBERROR);
}

// Posted records whose BLOB numbers disagree with the cache are refused, and the transaction can
// then only be rolled back.
TEST_F(Handlers, CachingRefusesRecordsThatDisagreeWithTheCache) {
  UseCaching();
  struct Case {
    const char* What;
    std::function<TnxErrorCode()> Post;
  };
  std::int64_t o = Stored(Bytes(10, 12)), n = Stored(Bytes(10, 13)), created = 0;
  Tx->Commit();
  std::uint8_t x = 0;
  Case cases[] = {
      {"the BLOB changed to another without deleting the old one",
       [&] {
         std::vector<std::uint8_t> old = Record(1, o), rec = Record(1, n);
         return H().AfterModify(Trans, old.data(), rec.data());
       }},
      {"a new BLOB number that the handler did not make",
       [&] {
         std::vector<std::uint8_t> old = Record(1, 0), rec = Record(1, n);
         return H().AfterModify(Trans, old.data(), rec.data());
       }},
      {"an insert with a BLOB whose deletion is deferred",
       [&] {
         H().BlobDelete(Trans, 1, o);
         std::vector<std::uint8_t> rec = Record(1, o);
         return H().BeforeInsert(Trans, rec.data());
       }},
      {"a modify with a BLOB whose deletion is deferred",
       [&] {
         H().BlobDelete(Trans, 1, o);
         std::vector<std::uint8_t> rec = Record(1, o);
         return H().BeforeModify(Trans, rec.data());
       }},
  };
  for (Case& c : cases) {
    Tx = T.Db->Begin(false);
    Trans = Tx.get();
    UseCaching();
    // Any entry makes the hooks act.
    ASSERT_EQ(H().BlobCreate(Trans, 3, created), 0u);
    ASSERT_EQ(H().BlobWrite(Trans, 3, created, 0, 1, &x), 0u);
    EXPECT_EQ(c.Post(), DBIERR_BLOBERROR) << c.What;
    EXPECT_EQ(Trans->CheckState(), DBIERR_NX_TRANSCORRUPTED) << c.What;
    Tx->Rollback();
  }
}

TEST_F(Handlers, CachingCacheFailuresAreCodesAndScopesAreLeft) {
  UseCaching();
  std::int64_t nr = Stored(Bytes(10, 14));
  const std::int32_t nesting = nxThreadTimeoutInfo().DeadlineNesting;
  // A cache insert that fails is the operation's code.
  std::uint8_t x = 0;
  ASSERT_EQ(H().BlobWrite(Trans, 1, nr, 0, 1, &x), 0u);  // the cache exists from here on
  Cursor->LastCache->FailInserts = true;
  std::int64_t created = 0;
  EXPECT_EQ(H().BlobCreate(Trans, 1, created), kKeyViolation);
  EXPECT_EQ(LastMessage(), "made to fail");
  Cursor->LastCache->FailInserts = false;
  // The first change of a stored BLOB copies it through the cursor, whose codes come back.
  EXPECT_EQ(H().BlobWrite(Trans, 1, 99999, 0, 1, &x), DBIERR_NX_BADBLOCKNUMBER);
  EXPECT_EQ(H().BlobTruncate(Trans, 1, 0, 0), DBIERR_INVALIDBLOBHANDLE);
  // An engine exception passes to the cursor, and the deadline scope is left.
  ASSERT_EQ(H().BlobCreate(Trans, 1, created), 0u);
  EXPECT_EQ(CodeOf([&] { H().BlobTruncate(Trans, 1, created, 5); }), DBIERR_INVALIDBLOBLEN);
  EXPECT_EQ(nxThreadTimeoutInfo().DeadlineNesting, nesting);
  // Writing into a created file BLOB is refused by the engine.
  std::ofstream(T.Db->Path("f.bin")) << "file";
  std::int64_t file = 0;
  ASSERT_EQ(H().BlobCreateFile(Trans, 1, "f.bin", file), 0u);
  EXPECT_EQ(CodeOf([&] { H().BlobWrite(Trans, 1, file, 0, 1, &x); }), DBIERR_READONLYFLD);
  EXPECT_EQ(nxThreadTimeoutInfo().DeadlineNesting, nesting);
  EXPECT_EQ(ReadVia(file), std::vector<std::uint8_t>({'f', 'i', 'l', 'e'}));
}

TEST(CachingDictionary, FieldsAndTheUniqueKey) {
  TnxDataDictionary* d = TnxCachingBlobHandler::CacheDictionary();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d, TnxCachingBlobHandler::CacheDictionary()) << "built once";
  TnxFieldsDescriptor* f = d->FieldsDescriptor();
  ASSERT_EQ(f->FieldCount(), 4);
  const char* names[] = {"BlobNr", "BlobStateInfo", "CachedBlob", "FieldNo"};
  const TnxFieldType types[] = {nxtInt64, nxtByte, nxtBlob, nxtInt32};
  const bool required[] = {true, true, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f->FieldDescriptor(i)->Name(), names[i]);
    EXPECT_EQ(f->FieldDescriptor(i)->FieldType(), types[i]);
    EXPECT_EQ(f->FieldDescriptor(i)->Required(), required[i]);
  }
  ASSERT_NE(d->IndicesDescriptor(), nullptr);
  ASSERT_EQ(d->IndicesDescriptor()->IndexCount(), 1);
  TnxIndexDescriptor* idx = d->IndicesDescriptor()->IndexDescriptor(0);
  EXPECT_EQ(idx->Name(), "Default");
  EXPECT_EQ(idx->Dups(), idNone);
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->KeyFieldCount(), 1);
  EXPECT_EQ(key->ckdGetKeyField(0)->FieldNumber(), 0);
  EXPECT_NE(d->BlobDescriptor(), nullptr);
}

}  // namespace
}  // namespace korvi
