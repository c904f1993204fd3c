// The two-process tests: korvi-server runs as a child on a temporary folder and a free loopback
// port, the test talks to it over TLS on TCP through the remote server engine, and every result
// is compared with the same calls on an embedded engine.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <atomic>
#include <mutex>
#include <random>
#include <map>
#include <tuple>
#include <set>
#include <sstream>
#include <thread>

#include "cmake/ProgramPaths.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/remote/objects/nxroChannel.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/tests/RemoteKit.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlparse/nxsqlNesting.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"

using namespace korvi;
using namespace korvi::test;

namespace {

const std::string kProgram = KORVI_SERVER_PROGRAM;

// The embedded engine as korvi-server runs it: with the SQL engine joined.
struct TSqlEmbedded {
  TEngine E;
  TnxSqlEngine Sql;
  TSqlEmbedded() {
    nxSqlInstallBuilder();
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(&Sql);
    E.Engine->SetActive(true);
  }
  ~TSqlEmbedded() {
    E.Engine->SetActive(false);
    E.Engine->SetSqlEngine(nullptr);
  }
};

// The call first, then what it put into its outputs.
#define NOTE_OUT(aLabel, aCall, aDetail) \
  do {                                     \
    TnxErrorCode noteCode = (aCall);       \
    Note(aLabel, noteCode, aDetail);       \
  } while (false)

void Layout(TnxDataDictionary& aDict) {
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 40, 0, false);
  f.AddField("Data", "", nxtBlob, 0, 0, false);
  aDict.AddBlobDescriptor();
  TnxMainIndicesDescriptor& ix = *aDict.IndicesDescriptor();
  auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
  key(ix.AddIndex("ById", 0, idNone, ""))->Add("Id");
  key(ix.AddIndex("ByGrp", 0, idAll, ""))->Add("Grp");
  key(ix.AddIndex("ByName", 0, idAll, ""))->Add("Name");
}

// Runs the same calls on any session and writes down every result.
class TScenario {
public:
  std::vector<std::string> Trace;

  void Note(const std::string& aWhat, TnxErrorCode aCode, const std::string& aDetail = std::string()) {
    Trace.push_back(aWhat + " -> " + std::to_string(aCode) + (aDetail.empty() ? "" : " " + aDetail));
  }

  std::vector<std::uint8_t> Record(TnxAbstractCursor* c, std::int32_t aId, std::int32_t aGrp, std::int32_t aCode,
                                   const std::string& aName) {
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()) + 4);
    f->InitRecord(r.data());
    f->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
    f->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(aGrp));
    if (aCode >= 0) f->fsdSetFieldByIndexAsVariant(r.data(), 2, TVariant(aCode));
    f->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(aName));
    return r;
  }
  std::string Row(TnxAbstractCursor* c, const std::uint8_t* aData) {
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::string s;
    for (int i = 0; i < 4; ++i) {
      TVariant v = f->fsdGetFieldByIndexAsVariant(aData, i);
      s += (i ? "|" : "") + (v.IsNull() ? std::string("-") : v.AsString());
    }
    return s;
  }
  // Every row from the current position in one direction, and the code that ended the walk.
  std::string Walk(TnxAbstractCursor* c, bool aForward, int aMax = 1000) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
    std::string out;
    TnxErrorCode r = 0;
    for (int i = 0; i < aMax; ++i) {
      r = aForward ? c->RecordGetNext(nxltNoLock, buf.data()) : c->RecordGetPrior(nxltNoLock, buf.data());
      if (r != 0) break;
      out += Row(c, buf.data()) + ";";
    }
    return out + " end " + std::to_string(r);
  }

  void Run(TnxAbstractSession* aSession, const std::string& aPath) {
    TnxAbstractDatabase* db = nullptr;
    Note("DatabaseOpen", aSession->DatabaseOpen(db, "Path", aPath, nullptr, omReadWrite, smShared, 10000));
    if (!db) return;
    TnxDataDictionary dict;
    Layout(dict);
    Note("TableBuild", db->TableBuild(false, "Stromy", "", &dict, tsPersistent, false));
    Note("TableBuild again", db->TableBuild(false, "Stromy", "", &dict, tsPersistent, false));
    TnxAbstractCursor* c = nullptr;
    Note("CursorOpen", db->CursorOpen(c, "Stromy", "", omReadWrite, smShared, 10000, false));
    TnxAbstractCursor* missing = nullptr;
    Note("CursorOpen missing", db->CursorOpen(missing, "Nic", "", omReadWrite, smShared, 10000, false));
    if (!c) return;

    // Inserts in a fail-safe transaction.
    Note("TransactionStart", db->TransactionStart(true, false));
    std::int32_t level = -1;
    NOTE_OUT("TransactionGetLevel", db->TransactionGetLevel(level), std::to_string(level));
    for (int i = 1; i <= 30; ++i) {
      auto r = Record(c, i, i % 4, i % 5 == 0 ? -1 : i * 3, "Lípa č. " + std::to_string(100 - i));
      TnxErrorCode code = c->RecordInsert(nxltNoLock, r.data());
      if (code) Note("RecordInsert " + std::to_string(i), code);
    }
    auto dup = Record(c, 5, 0, 0, "Dvojník");
    Note("RecordInsert duplicate key", c->RecordInsert(nxltNoLock, dup.data()));
    Note("TransactionCommit", db->TransactionCommit());
    Note("TransactionGetLevel outside", db->TransactionGetLevel(level));

    std::uint32_t count = 0;
    NOTE_OUT("GetRecordCount", c->GetRecordCount(count, false), std::to_string(count));
    Note("SwitchToIndex ById", c->SwitchToIndex("ById", 0, false));
    Note("SetToBegin", c->SetToBegin());
    Note("Walk ById", 0, Walk(c, true));
    Note("SwitchToIndex ByName", c->SwitchToIndex("ByName", 0, false));
    Note("SetToEnd", c->SetToEnd());
    Note("Walk ByName backwards", 0, Walk(c, false));
    Note("SwitchToIndex unknown", c->SwitchToIndex("Žádný", 0, false));

    // A range on the group.
    Note("SwitchToIndex ByGrp", c->SwitchToIndex("ByGrp", 0, false));
    auto k = Record(c, 0, 2, -1, "");
    Note("RangeSet", c->RangeSet(1, 0, false, k.data(), true, 1, 0, false, k.data(), true));
    Note("SetToBegin in range", c->SetToBegin());
    Note("Walk range", 0, Walk(c, true));
    NOTE_OUT("GetRecordCount in range", c->GetRecordCount(count, false), std::to_string(count));
    Note("RangeReset", c->RangeReset());

    // A filter on the code.
    {
      TnxCANExprBuilder bld;
      std::uint16_t f = bld.Field(3, "Code");
      std::uint16_t v = bld.ConstInt32(60);
      TnxSimpleExpressionFilterDescriptor fd(bld.Build(bld.Compare(nxcoGe, false, 0, f, v)), -1);
      TnxFilterID id = 0;
      Note("FilterAddCustom", c->FilterAddCustom(&fd, id));
      Note("FilterActivate", c->FilterActivate(id));
      Note("SwitchToIndex ById", c->SwitchToIndex("ById", 0, false));
      Note("SetToBegin filtered", c->SetToBegin());
      Note("Walk filtered", 0, Walk(c, true));
      Note("FilterRemove", c->FilterRemove(id));
    }

    // Keys and bookmarks.
    auto key17 = Record(c, 17, 0, 0, "");
    Note("SetToKey", c->SetToKey(skaGreaterEqual, 1, 0, false, key17.data()));
    Note("Walk after key", 0, Walk(c, true, 3));
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
    NOTE_OUT("RecordGetForKey", c->RecordGetForKey(1, 0, false, key17.data(), buf.data(), true, true), Row(c, buf.data()));
    std::int32_t index = 0;
    c->GetIndexID(index);
    std::uint32_t bmSize = c->Dictionary()->tdGetBookmarkSize(index);
    std::vector<std::uint8_t> bm(bmSize + 8), bm2(bmSize + 8);
    Note("SetToBegin", c->SetToBegin());
    for (int i = 0; i < 5; ++i) c->RecordGetNext(nxltNoLock, nullptr);
    Note("GetBookmark", c->GetBookmark(bm.data(), bmSize));
    for (int i = 0; i < 3; ++i) c->RecordGetNext(nxltNoLock, nullptr);
    Note("GetBookmark 2", c->GetBookmark(bm2.data(), bmSize));
    int cmp = 9;
    NOTE_OUT("CompareBookmarks", c->CompareBookmarks(bm.data(), bm2.data(), bmSize, cmp), std::to_string(cmp));
    Note("SetToBookmark", c->SetToBookmark(bm.data(), bmSize));
    NOTE_OUT("RecordGet at bookmark", c->RecordGet(nxltNoLock, buf.data()), Row(c, buf.data()));

    // Locks between two cursors.
    TnxAbstractCursor* c2 = nullptr;
    Note("CursorOpen second", db->CursorOpen(c2, "Stromy", "", omReadWrite, smShared, 10000, false));
    if (c2) {
      NOTE_OUT("RecordGet write lock", c->RecordGet(nxltWriteLock, buf.data()), Row(c, buf.data()));
      TnxLockPresent lp = lpNotAtAll;
      NOTE_OUT("RecordIsLocked", c->RecordIsLocked(nxltWriteLock, lp), std::to_string(lp));
      Note("SetToCursor", c2->SetToCursor(c));
      Note("RecordGet locked by another", c2->RecordGet(nxltWriteLock, buf.data()));
      Note("RecordLockRelease", c->RecordLockRelease(false));
      NOTE_OUT("RecordGet after release", c2->RecordGet(nxltWriteLock, buf.data()), Row(c2, buf.data()));
      Note("RecordLockRelease 2", c2->RecordLockRelease(true));
      Note("TableLockAcquire", c->TableLockAcquire(nxltWriteLock));
      NOTE_OUT("TableIsLocked", c2->TableIsLocked(nxltWriteLock, lp), std::to_string(lp));
      Note("TableLockRelease", c->TableLockRelease(nxltWriteLock, false));
      TnxAbstractServerObject::Free(c2);
    }

    // Modify and delete, then a rolled-back change.
    Note("SetToKey 7", c->SetToKey(skaEqualFirst, 1, 0, false, Record(c, 7, 0, 0, "").data()));
    NOTE_OUT("RecordGetNext 7", c->RecordGetNext(nxltWriteLock, buf.data()), Row(c, buf.data()));
    c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(buf.data(), 3, TVariant(std::string("Dub letní")));
    Note("RecordModify", c->RecordModify(buf.data(), true));
    Note("SetToKey 8", c->SetToKey(skaEqualFirst, 1, 0, false, Record(c, 8, 0, 0, "").data()));
    Note("RecordGetNext 8", c->RecordGetNext(nxltNoLock, buf.data()));
    NOTE_OUT("RecordDelete", c->RecordDelete(buf.data()), Row(c, buf.data()));
    Note("TransactionStart 2", db->TransactionStart(false, false));
    auto r1000 = Record(c, 1000, 1, 1, "Vrba");
    Note("RecordInsert in rollback", c->RecordInsert(nxltNoLock, r1000.data()));
    Note("TransactionRollback", db->TransactionRollback());
    Note("SetToBegin", c->SetToBegin());
    Note("Walk after changes", 0, Walk(c, true));

    // BLOBs, beyond 64 KiB so that they travel compressed and large.
    Note("TransactionStart blob", db->TransactionStart(false, false));
    std::int64_t blob = 0;
    Note("BlobCreate", c->BlobCreate(4, blob));
    std::vector<std::uint8_t> data(100000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    Note("BlobWrite", c->BlobWrite(4, blob, 0, static_cast<std::uint32_t>(data.size()), data.data()));
    std::uint32_t len = 0;
    NOTE_OUT("BlobGetLength", c->BlobGetLength(4, blob, len, false), std::to_string(len));
    TnxMemoryStream back;
    NOTE_OUT("BlobRead", c->BlobRead(4, blob, 100, 70000, back, false), std::to_string(back.Size()));
    BlobSame = back.Size() == 70000 && std::memcmp(back.Memory(), data.data() + 100, 70000) == 0;
    Note("BlobTruncate", c->BlobTruncate(4, blob, 10));
    NOTE_OUT("BlobGetLength after truncate", c->BlobGetLength(4, blob, len, false), std::to_string(len));
    Note("BlobDelete", c->BlobDelete(4, blob));
    Note("TransactionCommit blob", db->TransactionCommit());

    // Statements: the server's statement answers with the engine's own result.
    TnxAbstractStatement* st = nullptr;
    // The server's statement as far as it exists: the engine's own answer, with its text.
    NOTE_OUT("StatementAlloc", db->StatementAlloc(st, 10000), LastMessage());
    if (st) {
      TnxMemoryStream out;
      NOTE_OUT("Prepare", st->Prepare(stQuery, u"SELECT Id FROM Stromy", &out), std::to_string(out.Size()));
      TnxAbstractCursor* result = nullptr;
      Note("Exec", st->Exec(result, omReadOnly, nullptr));
      if (result) TnxAbstractServerObject::Free(result);
      TnxAbstractServerObject::Free(st);
    }

    // The database's own questions.
    TStringList tables;
    NOTE_OUT("TableGetList", db->TableGetList(tables), tables.Count() ? tables[0] : "");
    bool exists = false;
    NOTE_OUT("TableExists", db->TableExists("Stromy", "", exists, false), exists ? "yes" : "no");
    NOTE_OUT("TableExists missing", db->TableExists("Nic", "", exists, false), exists ? "yes" : "no");
    TnxDataDictionary got;
    NOTE_OUT("TableGetDictionary", db->TableGetDictionary("Stromy", "", &got),
             std::to_string(got.FieldsDescriptor()->FieldCount()) + " fields");
    NOTE_OUT("GetRecordCount end", c->GetRecordCount(count, false), std::to_string(count));

    // A background task: the asynchronous count, polled until it is done.
    TnxAbstractTaskInfo* task = nullptr;
    Note("GetRecordCountAsync", c->GetRecordCountAsync(task));
    if (task) {
      bool done = false;
      TnxTaskStatus st;
      TnxErrorCode r = 0;
      // Polled for a minute at most (a bound of a hang): a loaded machine finishes the count late.
      for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
           r == 0 && !done && std::chrono::steady_clock::now() < limit;) {
        r = task->GetStatus(done, st);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Note("Task GetStatus", r, std::string(done ? "done " : "running ") + std::to_string(st.tsTotalRecs) + " " +
                                    std::to_string(st.tsErrorCode));
      TnxAbstractServerObject::Free(task);
    }

    // Options, a duplicate cursor, record numbers, the auto-increment value, table streams, a batch.
    Note("OptionSet", aSession->OptionSet("KorviTest", "ano"));
    std::string opt;
    NOTE_OUT("OptionGet", aSession->OptionGet("KorviTest", opt), opt);
    TnxAbstractCursor* twin = nullptr;
    Note("Duplicate", c->Duplicate(omReadOnly, twin));
    if (twin) {
      Note("SetToBegin twin", twin->SetToBegin());
      Note("Walk twin", 0, Walk(twin, true, 3));
      TnxAbstractServerObject::Free(twin);
    }
    std::uint32_t recNo = 0;
    Note("SetToBegin", c->SetToBegin());
    c->RecordGetNext(nxltNoLock, nullptr);
    c->RecordGetNext(nxltNoLock, nullptr);
    NOTE_OUT("RecNoGet", c->RecNoGet(recNo, false), std::to_string(recNo));
    std::uint32_t inc = 0;
    Note("AutoIncSet", c->AutoIncSet(41));
    NOTE_OUT("AutoIncGet", c->AutoIncGet(inc), std::to_string(inc));
    TnxMemoryStream named;
    named.Write("zeleň", 6);
    Note("TableStreamWrite", c->TableStreamWrite("Poznamka", named));
    TnxMemoryStream readBack;
    NOTE_OUT("TableStreamRead", c->TableStreamRead("Poznamka", readBack), std::to_string(readBack.Size()));
    TStringList streams;
    NOTE_OUT("TableStreamGetList", c->TableStreamGetList(streams), std::to_string(streams.Count()));
    TnxMemoryStream batch;
    Note("SetToBegin", c->SetToBegin());
    NOTE_OUT("RecordGetBatch", c->RecordGetBatch(4096, 0, batch, 5, true), std::to_string(batch.Size()));

    // A transaction context of its own, shared by a second database, and a start over named cursors.
    TnxAbstractTransContext* ctx = nullptr;
    Note("TransContextCreate", aSession->TransContextCreate(ctx, 10000));
    if (ctx) {
      TnxAbstractDatabase* db2 = nullptr;
      Note("DatabaseOpen with context", aSession->DatabaseOpen(db2, "Path", aPath, ctx, omReadWrite, smShared, 10000));
      TnxAbstractCursor* c3 = nullptr;
      if (db2) Note("CursorOpen in context", db2->CursorOpen(c3, "Stromy", "", omReadWrite, smShared, 10000, false));
      if (c3) {
        Note("TransactionStartWith", ctx->TransactionStartWith(false, false, {c3}));
        NOTE_OUT("TransactionGetLevel in context", ctx->TransactionGetLevel(level), std::to_string(level));
        Note("TransactionRollback context", ctx->TransactionRollback());
        TnxAbstractServerObject::Free(c3);
      }
      if (db2) TnxAbstractServerObject::Free(db2);
      TnxAbstractServerObject::Free(ctx);
    }
    TnxAbstractServerObject::Free(c);
    TnxAbstractServerObject::Free(db);
  }
  bool BlobSame = false;
};

class RemoteServer : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Start()) << "korvi-server did not start"; }
  TServerProcess Server{kProgram};
};

}  // namespace

TEST_F(RemoteServer, LoginIsCheckedAgainstTheSettings) {
  struct Case {
    std::string User, Password;
    TnxErrorCode Want;
  } cases[] = {{kUser, "špatné heslo", DBIERR_INVALIDUSRPASS},
               {"neznámý", kPassword, DBIERR_INVALIDUSRPASS},
               {kUser, "", DBIERR_INVALIDUSRPASS},
               {kUser, kPassword, 0}};
  for (const Case& c : cases) {
    TRemoteClient client(Server);
    EXPECT_EQ(client.Login(c.User, c.Password), c.Want) << c.User << "/" << c.Password;
    EXPECT_EQ(client.Session != nullptr, c.Want == 0);
  }
  // A server whose certificate is not the pinned one is never talked to.
  TRemoteClient stranger(Server, std::string(64, '0'));
  EXPECT_EQ(stranger.Login(), DBIERR_NX_CANNOTCONNECT);
}

TEST_F(RemoteServer, TransportLevelRefusals) {
  TnxTlsTcpClientTransport t("127.0.0.1", Server.Port, TnxTlsClientTrust{"", Server.Fingerprint});
  auto exchange = [&](TnxChannel& ch, TnxBaseHeader h, const std::vector<std::uint8_t>& body) {
    EXPECT_TRUE(nxWriteMessage(ch, nxBuildMessage(h, body.data(), body.size())));
    TnxReceivedMessage m;
    EXPECT_EQ(nxReadMessage(ch, TnxFrameLimits{}, false, 5000, m), 0u);
    return m;
  };
  auto first = t.Connect(3000);
  TnxBaseHeader open;
  open.bhMsgType = nxmtOpenTransport;
  TnxReceivedMessage opened = exchange(*first, open, {0, 0, 0, 0});
  ASSERT_EQ(opened.Header.bhMsgType, nxmtTransportReply);
  ASSERT_EQ(opened.Header.bhErrorCode, 0);
  ASSERT_EQ(opened.Body.size(), 4u);
  std::uint32_t marker = TnxBlockReader(opened.Body).U32();
  std::uint32_t handle = opened.Header.bhTransportID;

  struct Case {
    const char* Name;
    std::uint8_t Type;
    std::uint32_t TransportID;
    std::vector<std::uint8_t> Body;
    std::uint8_t WantType;
    TnxErrorCode Want;
  };
  TnxBlockWriter good, wrong;
  good.U32(marker);
  wrong.U32(marker + 1);
  std::vector<Case> cases = {
      {"attach with a wrong marker", nxmtAttachConnection, handle, wrong.b, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE},
      {"attach without a marker", nxmtAttachConnection, handle, {}, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE},
      {"attach to a stale handle", nxmtAttachConnection, handle ^ 0x10000, good.b, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE},
      {"request before attaching", nxmtRequest, handle, {}, nxmtReply, DBIERR_NX_TRANSPORTHANDLE},
      {"unknown message type", 77, handle, {}, nxmtFailure, DBIERR_NX_CAPABILITY},
      {"attach with the marker", nxmtAttachConnection, handle, good.b, nxmtTransportReply, 0},
      {"login block one byte short", nxmtOpenSession, handle, std::vector<std::uint8_t>(535), nxmtSessionReply, DBIERR_NX_PARAM},
      {"login block that fails its check", nxmtOpenSession, handle, std::vector<std::uint8_t>(536), nxmtSessionReply, DBIERR_INVALIDUSRPASS},
      {"second attach", nxmtAttachConnection, handle, good.b, nxmtTransportReply, DBIERR_NX_TRANSPORTHANDLE},
  };
  auto second = t.Connect(3000);
  for (const Case& c : cases) {
    TnxBaseHeader h;
    h.bhMsgType = c.Type;
    h.bhTransportID = c.TransportID;
    h.bhMsgID = c.Type == nxmtOpenSession ? 1 : 5;
    TnxReceivedMessage m = exchange(*second, h, c.Body);
    EXPECT_EQ(m.Header.bhMsgType, c.WantType) << c.Name;
    EXPECT_EQ(m.Header.bhErrorCode, c.Want) << c.Name;
    // A refused attach costs its connection: the next try needs a new one.
    if (c.Type == nxmtAttachConnection && c.Want != 0 && c.TransportID == handle && c.Body != good.b) {
      std::uint8_t byte;
      EXPECT_FALSE(second->ReadExact(&byte, 1, 3000)) << c.Name;
      second = t.Connect(3000);
    } else if (c.Type == nxmtAttachConnection && c.Want != 0) {
      second = t.Connect(3000);
    }
  }
  // A version the server does not speak is answered, then the connection ends.
  TnxBaseHeader v3;
  v3.bhVersion = 3;
  v3.bhMsgType = nxmtRequest;
  TnxReceivedMessage m = exchange(*first, v3, {});
  EXPECT_EQ(m.Header.bhMsgType, nxmtFailure);
  EXPECT_EQ(m.Header.bhErrorCode, DBIERR_NX_VERSION);
  std::uint8_t byte;
  EXPECT_FALSE(first->ReadExact(&byte, 1, 3000));
  // More than 64 KiB before a login is a lost connection, not an allocation.
  auto third = t.Connect(3000);
  TnxBaseHeader big;
  big.bhMsgType = nxmtOpenTransport;
  big.bhLength = 32 + 70000;
  std::uint8_t raw[32];
  nxWriteHeader(big, raw);
  ASSERT_TRUE(third->WriteAll(raw, 32));
  EXPECT_FALSE(third->ReadExact(&byte, 1, 3000));
}

TEST_F(RemoteServer, EveryFamilyAnswersAsTheEmbeddedEngine) {
  TRemoteClient client(Server);
  ASSERT_EQ(client.Login(), 0u);
  TScenario remote;
  remote.Run(client.Session, "db");

  TSqlEmbedded embedded;
  TTempFolder folder;
  TScenario local;
  TnxServerSession* s = embedded.E.Session();
  local.Run(s, folder.Path);
  TnxAbstractServerObject::Close(s);

  ASSERT_EQ(remote.Trace.size(), local.Trace.size());
  for (std::size_t i = 0; i < local.Trace.size(); ++i) EXPECT_EQ(remote.Trace[i], local.Trace[i]) << i;
  EXPECT_TRUE(remote.BlobSame);
  // The scenario did real work: rows were written and read back.
  std::ostringstream all;
  for (auto& l : remote.Trace) all << l << "\n";
  EXPECT_NE(all.str().find("Lípa č. 71"), std::string::npos) << all.str();
  // KORVI_REMOTE_TRACE=1 shows the operations compared.
  if (std::getenv("KORVI_REMOTE_TRACE")) std::printf("%s", all.str().c_str());
}

TEST_F(RemoteServer, TheLocalSocketAnswersAsTheEmbeddedEngineToo) {
  ASSERT_FALSE(Server.LocalSocket.empty());
  // Found by asking on the loopback.
  std::vector<TnxLocalServerInfo> found = nxFindLocalServers(Server.DiscoveryPort, 400);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].SocketPath, Server.LocalSocket);
  EXPECT_EQ(found[0].Version, 45015u);
  struct stat st{};
  ASSERT_EQ(::stat(Server.LocalSocket.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "never open to everyone";

  TRemoteClient client(std::make_unique<TnxLocalClientTransport>(found[0].SocketPath));
  ASSERT_EQ(client.Login(), 0u);
  TScenario remote;
  remote.Run(client.Session, "db");
  TSqlEmbedded embedded;
  TTempFolder folder;
  TScenario local;
  TnxServerSession* s = embedded.E.Session();
  local.Run(s, folder.Path);
  TnxAbstractServerObject::Close(s);
  ASSERT_EQ(remote.Trace.size(), local.Trace.size());
  for (std::size_t i = 0; i < local.Trace.size(); ++i) EXPECT_EQ(remote.Trace[i], local.Trace[i]) << i;
  EXPECT_TRUE(remote.BlobSame);
}

TEST_F(RemoteServer, SharedMemoryAnswersAsTheEmbeddedEngineToo) {
  ASSERT_FALSE(Server.SharedMemory.empty());
  int fd = ::shm_open(nxSharedMemoryServerObject(Server.SharedMemory).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat st{};
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "never open to everyone";

  TRemoteClient client(std::make_unique<TnxSharedMemoryClientTransport>(Server.SharedMemory));
  ASSERT_EQ(client.Login(), 0u);
  TScenario remote;
  remote.Run(client.Session, "db");
  TSqlEmbedded embedded;
  TTempFolder folder;
  TScenario local;
  TnxServerSession* s = embedded.E.Session();
  local.Run(s, folder.Path);
  TnxAbstractServerObject::Close(s);
  ASSERT_EQ(remote.Trace.size(), local.Trace.size());
  for (std::size_t i = 0; i < local.Trace.size(); ++i) EXPECT_EQ(remote.Trace[i], local.Trace[i]) << i;
  EXPECT_TRUE(remote.BlobSame);

  // A server that is gone is noticed by its process, not waited for.
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(client.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
  Server.Kill(SIGKILL);
  auto t0 = std::chrono::steady_clock::now();
  TStringList tables;
  EXPECT_EQ(db->TableGetList(tables), DBIERR_NX_LOSTCONNECTION);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(), 5000);
}

// Objects a client made of the server's objects (the session's, a database's): the
// server answers for them while their server object lives; when a database is destroyed the
// remote objects made of it are let go and the client's next call is told so, while the
// session's object still answers.
static void CheckObjectsMadeOfADatabaseAreLetGo(TRemoteClient& client) {
  TnxRemotingClient remoting(static_cast<TnxRemoteSession*>(client.Session));
  const Ref<InxSessionRequests>& link = remoting.Session();
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(client.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
  std::uint32_t dbID = db->RemoteID();

  Ref<IInterface> ofDb, ofDbAgain, ofSession;
  ASSERT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::DatabaseCreateInstance, &dbID, "<Self>", nxSelfClassID,
                                      IID_IInterface, ofDb), nxS_OK);
  ASSERT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::DatabaseCreateInstance, &dbID, "<Self>", nxSelfClassID,
                                      IID_IInterface, ofDbAgain), nxS_OK);
  ASSERT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::SessionCreateInstance, nullptr, "<Self>", nxSelfClassID,
                                      IID_IInterface, ofSession), nxS_OK);
  ASSERT_TRUE(ofDb && ofDbAgain && ofSession);
  // A question only the server's object can answer: it has no class activator.
  auto ask = [](const Ref<IInterface>& aObject) {
    Ref<IInterface> none;
    return nxQueryInterface(aObject.get(), InxClassActivator::IID, none);
  };
  EXPECT_EQ(ask(ofDb), nxE_NOINTERFACE);
  EXPECT_EQ(ask(ofSession), nxE_NOINTERFACE);

  // Refusals: a class no name path makes, an object of another kind's ID, the alias handler.
  Ref<IInterface> none;
  EXPECT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::DatabaseCreateInstance, &dbID, "<Self>", IID_IInterface,
                                      IID_IInterface, none), nxE_NOINTERFACE);
  // An ID that names no object of that kind is the server's invalid handle: gone, to the caller.
  EXPECT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::CursorCreateInstance, &dbID, "<Self>", nxSelfClassID,
                                      IID_IInterface, none), nxRPC_E_DISCONNECTED);
  EXPECT_EQ(nxCreateRemoteInstanceFor(link, nxmsg::SessionCreateInstance, nullptr, "<AliasHandler>", nxSelfClassID,
                                      IID_IInterface, none), nxE_ACCESSDENIED);
  EXPECT_FALSE(none);

  // The client frees the database; the server destroys it and lets go of both remote objects.
  TnxAbstractServerObject::Free(db);
  for (const Ref<IInterface>& gone : {ofDb, ofDbAgain}) {
    TnxHResult r = ask(gone);
    EXPECT_TRUE(r == nxRPC_E_DISCONNECTED || r == nxCO_E_OBJNOTCONNECTED) << std::hex << r;
  }
  EXPECT_EQ(ask(ofSession), nxE_NOINTERFACE) << "the session's object is bound to the session only";
  // Letting go of the proxies afterwards sends releases the server no longer needs: no hang, no error.
  ofDb = nullptr;
  ofDbAgain = nullptr;
  std::vector<TnxAliasDescriptor> aliases;
  EXPECT_EQ(client.Session->AliasGetList(aliases), 0u) << "the session goes on";
}

TEST_F(RemoteServer, ObjectsMadeOfADatabaseAreLetGoWhenTheDatabaseIsDestroyed) {
  TRemoteClient client(Server);
  ASSERT_EQ(client.Login(), 0u);
  CheckObjectsMadeOfADatabaseAreLetGo(client);
}

// The engine's command handler served in this process through the in-process transport, as the
// program serves its own databases; `Transport` makes a client side attached to it.
// A handler of a server older than six requests: the batch in its own transaction, the change
// carrying its BLOBs, the key searches and the deletes of many keys, the inserts of many records
// each on its own and the changes of many records found by their keys. It answers those requests as unknown, and counts how often it did.
class TOlderHandler : public TnxEngineCommandHandler {
public:
  using TnxEngineCommandHandler::TnxEngineCommandHandler;
  std::atomic<int> Refused{0};
  void bchProcessMessage(const TnxDataMessage& aMessage) override {
    if (aMessage.dmMsg == nxmsg::RecordInsertBatchInTrans || aMessage.dmMsg == nxmsg::RecordModifyWithBlobs ||
        aMessage.dmMsg == nxmsg::RecordsGetForKeys || aMessage.dmMsg == nxmsg::RecordsDeleteForKeys ||
        aMessage.dmMsg == nxmsg::RecordsInsertEach || aMessage.dmMsg == nxmsg::RecordsModifyForKeys) {
      ++Refused;
      nxTransportReply(aMessage.dmMsg, DBIERR_NX_MSGUNKNOWN, nullptr, 0);
      return;
    }
    TnxEngineCommandHandler::bchProcessMessage(aMessage);
  }
};

struct TInProcessServed {
  TSqlEmbedded Server;
  TTempFolder Data;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  TnxInProcessServerTransport Listening;
  explicit TInProcessServed(bool aOlder = false) {
    std::filesystem::create_directories(Data.Path + "/db");
    if (aOlder) Handler = std::make_unique<TOlderHandler>(Server.E.Engine.get(), Data.Path);
    else Handler = std::make_unique<TnxEngineCommandHandler>(Server.E.Engine.get(), Data.Path);
    Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 2000), ""}});
    Listening.CommandHandler = Handler.get();
    Listening.Start();
  }
  std::unique_ptr<TnxInProcessClientTransport> Transport() {
    auto t = std::make_unique<TnxInProcessClientTransport>();
    t->OnAttachTo = [this](const Ref<InxInProcTransport>& aClient) { return Listening.AttachRemoteTransport(aClient); };
    return t;
  }
};

TEST(RemoteInProcess, ObjectsMadeOfADatabaseAreLetGoWhenTheDatabaseIsDestroyed) {
  TInProcessServed served;
  {
    TRemoteClient client(served.Transport());
    ASSERT_EQ(client.Login(), 0u);
    CheckObjectsMadeOfADatabaseAreLetGo(client);
  }
  served.Listening.Stop();
}

// Logs the client in, opens the database, builds the table "Stromy" of Layout and opens its
// cursor, which must be the client's remote cursor.
static void OpenTreesOverTheClient(TRemoteClient& aClient, TnxAbstractDatabase*& aDb, TnxAbstractCursor*& aCursor,
                                   TnxRemoteCursor*& aRemote) {
  ASSERT_EQ(aClient.Login(), 0u);
  ASSERT_EQ(aClient.Session->DatabaseOpen(aDb, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
  TnxDataDictionary dict;
  Layout(dict);
  ASSERT_EQ(aDb->TableBuild(false, "Stromy", "", &dict, tsPersistent, false), 0u);
  ASSERT_EQ(aDb->CursorOpen(aCursor, "Stromy", "", omReadWrite, smShared, 10000, false), 0u);
  aRemote = dynamic_cast<TnxRemoteCursor*>(aCursor);
  ASSERT_NE(aRemote, nullptr);
}

// The server's memory bounds what requests hold beside their bodies: a BLOB piece, a table's
// stream and a statement's text past it are refused with 9473 and a text of their own, and the
// server goes on serving the same session (a smaller piece, a short statement); once the replies
// are sent nothing is held any more. A BLOB read asking for more than the BLOB holds is charged
// only what it holds.
TEST(RemoteInProcess, RequestsPastTheServersMemoryAreRefusedAndTheServerGoesOn) {
  TInProcessServed served;
  auto memory = std::make_shared<TnxMessageMemory>(64u << 20);
  served.Handler->Memory = memory;
  {
    TRemoteClient client(served.Transport());
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    TnxRemoteCursor* remote = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
    TScenario rows;
    std::vector<std::uint8_t> r = rows.Record(c, 1, 0, 1, "Buk");
    std::vector<std::uint8_t> big(3u << 20), small(200000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(i * 3);
    std::int64_t bigNr = 0, smallNr = 0;
    ASSERT_EQ(c->BlobCreate(4, bigNr), 0u);
    ASSERT_EQ(c->BlobWrite(4, bigNr, 0, static_cast<std::uint32_t>(big.size()), big.data()), 0u) << LastMessage();
    ASSERT_EQ(c->BlobCreate(4, smallNr), 0u);
    ASSERT_EQ(c->BlobWrite(4, smallNr, 0, static_cast<std::uint32_t>(small.size()), small.data()), 0u);
    c->FieldsDescriptor()->SetRecordField(4, r.data(), &bigNr);
    ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u) << LastMessage();
    TnxMemoryStream stream;
    stream.Write(big.data(), static_cast<std::int64_t>(big.size()));
    stream.Seek(0, soBeginning);
    ASSERT_EQ(c->TableStreamWrite("Velky", stream), 0u) << LastMessage();
    EXPECT_EQ(memory->Used(), 0u);

    memory->SetLimit(1u << 20);
    const std::string longText = "SELECT * FROM Stromy WHERE Id IN (" + std::string(20000, '1') + ")";
    struct TCase {
      const char* What;
      std::function<TnxErrorCode()> Ask;
    };
    const std::vector<TCase> refused = {
        {"a BLOB piece past the memory",
         [&] {
           TnxMemoryStream out;
           return c->BlobRead(4, bigNr, 0, static_cast<std::uint32_t>(big.size()), out, false);
         }},
        {"a BLOB write whose copy passes the memory",
         [&] { return c->BlobWrite(4, smallNr, 0, static_cast<std::uint32_t>(big.size()), big.data()); }},
        {"a table's stream past the memory",
         [&] {
           TnxMemoryStream out;
           return c->TableStreamRead("Velky", out);
         }},
        {"a statement whose text and parse pass the memory",
         [&] {
           TnxAbstractStatement* st = nullptr;
           TnxErrorCode x = db->StatementAlloc(st, 10000);
           if (x != 0) return x;
           TnxMemoryStream out;
           x = st->Prepare(stQuery, Utf8ToUtf16(longText), &out);
           TnxAbstractServerObject::Free(st);
           return x;
         }},
        {"a statement run at once whose text passes the memory",
         [&] {
           TnxAbstractCursor* result = nullptr;
           TnxStatementExecDirectPhase phase = sedFree;
           TnxMemoryStream prep, exec;
           TnxErrorCode x = db->StatementExecDirect(10000, stQuery, Utf8ToUtf16(longText), &prep, nullptr, nullptr,
                                                    result, omReadOnly, &exec, nullptr, phase);
           if (result) TnxAbstractServerObject::Free(result);
           return x;
         }},
    };
    for (const TCase& k : refused) {
      SCOPED_TRACE(k.What);
      EXPECT_EQ(k.Ask(), DBIERR_NOMEMORY);
      EXPECT_NE(LastMessage().find("paměť serveru"), std::string::npos) << LastMessage();
      EXPECT_EQ(memory->Used(), 0u) << "the refusal holds nothing";
    }
    // The same session goes on: a smaller piece, a read asking for more than a small BLOB holds,
    // a short statement.
    TnxMemoryStream piece;
    ASSERT_EQ(c->BlobRead(4, bigNr, 1000, 300000, piece, false), 0u) << LastMessage();
    ASSERT_EQ(piece.Size(), 300000);
    EXPECT_EQ(std::memcmp(piece.Memory(), big.data() + 1000, 300000), 0);
    TnxMemoryStream whole;
    ASSERT_EQ(c->BlobRead(4, smallNr, 0, 60u << 20, whole, false), 0u) << LastMessage();
    ASSERT_EQ(whole.Size(), static_cast<std::int64_t>(small.size()));
    EXPECT_EQ(std::memcmp(whole.Memory(), small.data(), small.size()), 0);
    TnxAbstractCursor* result = nullptr;
    TnxStatementExecDirectPhase phase = sedFree;
    TnxMemoryStream prep, exec;
    ASSERT_EQ(db->StatementExecDirect(10000, stQuery, u"SELECT Id FROM Stromy", &prep, nullptr, nullptr, result,
                                      omReadOnly, &exec, nullptr, phase),
              0u)
        << LastMessage();
    ASSERT_NE(result, nullptr);
    std::uint32_t n = 0;
    EXPECT_EQ(result->GetRecordCount(n, false), 0u);
    EXPECT_EQ(n, 1u);
    TnxAbstractServerObject::Free(result);
    EXPECT_EQ(memory->Used(), 0u) << "what the replies held went back once they were sent";
  }
  served.Listening.Stop();
}

// The deepest statements the recogniser takes, of each kind of nesting, run on a thread made as
// the server's connection threads are (their stack is the process's default): each answers or is
// refused with a code, never by exhausting the stack; a routine that calls itself as deep as
// routine calls may nest, inside the deepest nesting of functions, too. The server serves on.
TEST(RemoteInProcess, TheDeepestNestingRunsOnAServerThreadsStack) {
  TInProcessServed served;
  std::vector<std::string> outcomes;
  std::thread serving([&] {
    TRemoteClient client(served.Transport());
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    TnxRemoteCursor* remote = nullptr;
    OpenTreesOverTheClient(client, db, c, remote);
    if (!db || !c) {
      outcomes.push_back("the table did not open");
      return;
    }
    TScenario rows;
    std::vector<std::uint8_t> r = rows.Record(c, 1, 0, 1, "Buk");
    c->RecordInsert(nxltNoLock, r.data());
    // The statement's code and, for a refusal, its text.
    auto run = [&](const std::string& aText, std::string& aMessage) {
      TnxAbstractCursor* result = nullptr;
      TnxStatementExecDirectPhase phase = sedFree;
      TnxMemoryStream prep, exec;
      const TnxErrorCode x = db->StatementExecDirect(30000, stQuery, Utf8ToUtf16(aText), &prep, nullptr, nullptr,
                                                     result, omReadOnly, &exec, nullptr, phase);
      aMessage = x == 0 ? std::string() : LastMessage();
      if (result) TnxAbstractServerObject::Free(result);
      return x;
    };
    struct TKind {
      const char* Name;
      std::function<std::string(int)> Text;
    };
    const std::vector<TKind> kinds = {
        {"parentheses", [](int n) { return "SELECT " + std::string(n, '(') + "1" + std::string(n, ')') + " FROM Stromy"; }},
        {"negated conditions",
         [](int n) {
           std::string s = "Id = 1";
           for (int i = 0; i < n; ++i) s = "NOT (" + s + ")";
           return "SELECT Id FROM Stromy WHERE " + s;
         }},
        {"derived tables",
         [](int n) {
           std::string s = "SELECT Id FROM Stromy";
           for (int i = 0; i < n; ++i) s = "SELECT Id FROM (" + s + ") x";
           return s;
         }},
        {"functions",
         [](int n) {
           std::string s = "Id";
           for (int i = 0; i < n; ++i) s = "COALESCE(" + s + ", 1)";
           return "SELECT " + s + " FROM Stromy";
         }},
    };
    std::string message;
    int deepestFunctions = 0;
    for (const TKind& k : kinds) {
      // The first depth the recogniser refuses as too deep, found by halving.
      int lo = 1, hi = 2 * nxSqlMaxNesting;
      while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        const TnxErrorCode x = run(k.Text(mid), message);
        if (x != 0 && message.find("nesting too deep") != std::string::npos) hi = mid;
        else lo = mid;
      }
      const TnxErrorCode x = run(k.Text(lo), message);
      outcomes.push_back(std::string(k.Name) + " " + std::to_string(lo) + ": " +
                         (x == 0 ? std::string("ran") : "refused " + std::to_string(x) + " " + message));
      if (std::string(k.Name) == "functions") deepestFunctions = lo;
    }
    if (run("CREATE FUNCTION Hloubka(n INT) RETURNS INT BEGIN IF n <= 0 THEN RETURN 0; END IF; "
            "RETURN 1 + Hloubka(n - 1); END",
            message) != 0) {
      outcomes.push_back("the function was not made: " + message);
      return;
    }
    std::string inner = "Hloubka(" + std::to_string(nxSqlRoutineNestingLimit() - 1) + ")";
    for (int i = 1; i < deepestFunctions; ++i) inner = "COALESCE(" + inner + ", 1)";
    const TnxErrorCode x = run("SELECT " + inner + " FROM Stromy", message);
    outcomes.push_back("routine calls: " + (x == 0 ? std::string("ran") : "refused " + std::to_string(x) + " " + message));
    // The server serves on.
    outcomes.push_back(run("SELECT Id FROM Stromy", message) == 0 ? "served on" : "not served: " + message);
  });
  serving.join();
  ASSERT_EQ(outcomes.size(), 6u) << (outcomes.empty() ? std::string() : outcomes.back());
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(outcomes[i].find(": ran"), std::string::npos) << outcomes[i];
  EXPECT_EQ(outcomes[4], "routine calls: ran");
  EXPECT_EQ(outcomes[5], "served on");
  for (const std::string& o : outcomes) std::printf("[nesting] %s\n", o.c_str());
  served.Listening.Stop();
}

// A batch with its own transaction goes in whole or not at all, in one request to a server that
// knows the request and as start, batch and end to one that does not: a batch with a key taken
// leaves none of its records and no transaction open, and inside the caller's transaction only
// that batch is undone. The caller's stream keeps its bytes (the cursor is set in them only for
// the request).
TEST(RemoteInProcess, ABatchWithItsOwnTransactionGoesInWholeOrNotAtAll) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      TScenario rows;
      const std::uint32_t recLen = static_cast<std::uint32_t>(c->FieldsDescriptor()->RecordLength());
      auto insert = [&](const std::vector<int>& aIds) {
        TnxMemoryStream ms;
        std::vector<std::uint8_t> head(8, 0);
        nxPutCardinal(head.data() + 4, static_cast<std::uint32_t>(aIds.size()));
        ms.Write(head.data(), 8);
        for (int id : aIds) {
          std::uint8_t len[4];
          nxPutCardinal(len, recLen);
          ms.Write(len, 4);
          ms.Write(rows.Record(c, id, id % 3, id, "Buk " + std::to_string(id)).data(), recLen);
        }
        const std::vector<std::uint8_t> before(ms.Memory(), ms.Memory() + ms.Size());
        const TnxErrorCode r = remote->RecordInsertBatchInTransaction(ms);
        EXPECT_EQ(std::vector<std::uint8_t>(ms.Memory(), ms.Memory() + ms.Size()), before);
        return r;
      };
      auto ids = [&] {
        EXPECT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
        EXPECT_EQ(c->SetToBegin(), 0u);
        return rows.Walk(c, true);
      };
      std::int32_t level = -1;

      EXPECT_EQ(insert({1, 2, 3}), 0u);
      EXPECT_EQ(insert({4, 2, 5}), DBIERR_KEYVIOL);
      EXPECT_EQ(db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN) << "no transaction is left open";
      EXPECT_EQ(insert({6}), 0u);

      ASSERT_EQ(db->TransactionStart(false, false), 0u);
      EXPECT_EQ(insert({7, 8}), 0u);
      EXPECT_EQ(insert({9, 1}), DBIERR_KEYVIOL);
      ASSERT_EQ(db->TransactionGetLevel(level), 0u);
      EXPECT_EQ(level, 0) << "the caller's transaction goes on";
      EXPECT_EQ(db->TransactionCommit(), 0u);

      const std::string walk = ids();
      for (int id : {1, 2, 3, 6, 7, 8}) EXPECT_NE(walk.find("|Buk " + std::to_string(id) + ";"), std::string::npos) << id;
      for (int id : {4, 5, 9}) EXPECT_EQ(walk.find("|Buk " + std::to_string(id) + ";"), std::string::npos) << id;
      std::uint32_t count = 0;
      ASSERT_EQ(c->GetRecordCount(count, false), 0u);
      EXPECT_EQ(count, 6u);
    }
    // The older server was asked once; then the client bracketed its batches itself.
    if (older) {
      EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1);
    }
    served.Listening.Stop();
  }
}

// A change carrying the new contents of the record's BLOBs goes in whole or not at all, in one
// request to a server that knows it and as start, truncates, writes, change and commit to one that
// does not: a change refused for its key or for one of its BLOBs leaves the record and every BLOB
// as they were and no transaction open, and inside the caller's transaction only that change is
// undone.
// Records 1 and 2 of "Stromy" over a client, each with a BLOB of its own in field 4, and what the
// server then holds of them: a BLOB's contents and a record, the cursor standing on it.
struct TRowsWithBlobs {
  TnxAbstractDatabase* Db;
  TnxAbstractCursor* C;
  TScenario& Rows;
  std::int64_t Nr[3] = {};
  // Stores records 1 and 2, each in its own transaction, record aId's BLOB holding aFirst(aId).
  void Seed(const std::function<std::vector<std::uint8_t>(int)>& aFirst) {
    for (int id : {1, 2}) {
      ASSERT_EQ(Db->TransactionStart(false, false), 0u);
      ASSERT_EQ(C->BlobCreate(4, Nr[id]), 0u);
      const std::vector<std::uint8_t> first = aFirst(id);
      ASSERT_EQ(C->BlobWrite(4, Nr[id], 0, static_cast<std::uint32_t>(first.size()), first.data()), 0u);
      std::vector<std::uint8_t> r = Rows.Record(C, id, 0, id, "Buk " + std::to_string(id));
      C->FieldsDescriptor()->SetRecordField(4, r.data(), &Nr[id]);
      ASSERT_EQ(C->RecordInsert(nxltNoLock, r.data()), 0u);
      ASSERT_EQ(Db->TransactionCommit(), 0u);
    }
  }
  std::vector<std::uint8_t> Blob(int aId) const {
    std::uint32_t len = 0;
    EXPECT_EQ(C->BlobGetLength(4, Nr[aId], len, false), 0u);
    TnxMemoryStream back;
    if (len) {
      EXPECT_EQ(C->BlobRead(4, Nr[aId], 0, len, back, false), 0u);
    }
    return std::vector<std::uint8_t>(back.Memory(), back.Memory() + back.Size());
  }
  std::vector<std::uint8_t> At(int aId) const {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(C->FieldsDescriptor()->RecordLength()) + 4);
    EXPECT_EQ(C->RecordGetForKey(1, 0, false, Rows.Record(C, aId, 0, 0, "").data(), r.data(), true, true), 0u);
    return r;
  }
};

TEST(RemoteInProcess, AChangeCarryingItsBlobsGoesInWholeOrNotAtAll) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
      TScenario rows;
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      const auto bytes = [](char aFill, std::size_t aLen) { return std::vector<std::uint8_t>(aLen, static_cast<std::uint8_t>(aFill)); };
      // Records 1 and 2, each with a BLOB of its own.
      TRowsWithBlobs seeded{db, c, rows};
      ASSERT_NO_FATAL_FAILURE(seeded.Seed([&](int aId) { return bytes(static_cast<char>('0' + aId), 5000); }));
      std::int64_t* nr = seeded.Nr;
      const auto blob = [&](int aId) { return seeded.Blob(aId); };
      const auto at = [&](int aId) { return seeded.At(aId); };
      using TBlob = TnxRemoteCursor::TBlobContents;
      std::int32_t level = -1;

      // A change of the name with new, shorter contents of the BLOB.
      std::vector<std::uint8_t> r = at(1);
      f->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(std::string("Dub 1")));
      const std::vector<std::uint8_t> second = bytes('a', 3000);
      EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[1], second.data(), 3000}}), 0u);
      EXPECT_EQ(rows.Row(c, at(1).data()), "1|0|1|Dub 1");
      EXPECT_EQ(blob(1), second);

      // Refused for its key: the record and its BLOB stay.
      r = at(1);
      f->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(2));
      const std::vector<std::uint8_t> lost = bytes('x', 7000);
      EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[1], lost.data(), 7000}}), DBIERR_KEYVIOL);
      EXPECT_EQ(db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN) << "no transaction is left open";
      EXPECT_EQ(rows.Row(c, at(1).data()), "1|0|1|Dub 1");
      EXPECT_EQ(blob(1), second);

      // Refused for its second BLOB (a number no BLOB has): the first one written before it is
      // taken back with the change.
      r = at(1);
      f->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(std::string("Javor")));
      EXPECT_NE(remote->RecordModifyWithBlobs(r.data(), true,
                                              {TBlob{4, nr[1], lost.data(), 7000}, TBlob{4, nr[2] + 1000, lost.data(), 10}}),
                0u);
      EXPECT_EQ(db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
      EXPECT_EQ(rows.Row(c, at(1).data()), "1|0|1|Dub 1");
      EXPECT_EQ(blob(1), second);
      EXPECT_EQ(blob(2), bytes('2', 5000)) << "the other record's BLOB is untouched";

      // Inside the caller's transaction: a refused change goes alone, an accepted one waits for
      // the caller's commit.
      ASSERT_EQ(db->TransactionStart(false, false), 0u);
      r = at(2);
      f->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(std::string("Lipa")));
      const std::vector<std::uint8_t> third = bytes('b', 100);
      EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[2], third.data(), 100}}), 0u);
      r = at(1);
      f->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(2));
      EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[1], lost.data(), 7000}}), DBIERR_KEYVIOL);
      ASSERT_EQ(db->TransactionGetLevel(level), 0u);
      EXPECT_EQ(level, 0) << "the caller's transaction goes on";
      EXPECT_EQ(db->TransactionCommit(), 0u);
      EXPECT_EQ(rows.Row(c, at(2).data()), "2|0|2|Lipa");
      EXPECT_EQ(blob(2), third);
      EXPECT_EQ(rows.Row(c, at(1).data()), "1|0|1|Dub 1");
      EXPECT_EQ(blob(1), second);
    }
    if (older) {
      EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1)
          << "the older server was asked once; then the client sent the steps itself";
    }
    served.Listening.Stop();
  }
}

// The contents a change carries replace its BLOB whatever the lengths before and after: the
// same length (written over the old bytes), shorter, longer, none, within the root, across a tree
// of segments; a change refused for its key takes back contents of the same length too.
TEST(RemoteInProcess, TheContentsOfAChangeReplaceItsBlobAtEveryLength) {
  struct TStep {
    std::uint32_t From, To;
  };
  const TStep steps[] = {{5000, 5000}, {5000, 3000}, {3000, 6000}, {6000, 0},     {0, 8},
                         {8, 8},       {8, 11},      {11, 12},     {12, 12},      {12, 200000},
                         {200000, 200000}, {200000, 70000}, {70000, 70000}, {70000, 9}};
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
      TScenario rows;
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      // Bytes that differ from position to position and from one step to the next.
      const auto bytes = [](int aSeed, std::uint32_t aLen) {
        std::vector<std::uint8_t> b(aLen);
        for (std::uint32_t i = 0; i < aLen; ++i) b[i] = static_cast<std::uint8_t>(aSeed * 31 + i * 7 + i / 251);
        return b;
      };
      TRowsWithBlobs seeded{db, c, rows};
      ASSERT_NO_FATAL_FAILURE(seeded.Seed([&](int aId) { return bytes(aId, 5000); }));
      std::int64_t* nr = seeded.Nr;
      const auto blob = [&](int aId) { return seeded.Blob(aId); };
      const auto at = [&](int aId) { return seeded.At(aId); };
      using TBlob = TnxRemoteCursor::TBlobContents;
      std::int32_t level = -1;
      int seed = 10;
      std::vector<std::uint8_t> now = bytes(1, 5000);
      for (const TStep& s : steps) {
        SCOPED_TRACE(std::to_string(s.From) + " -> " + std::to_string(s.To));
        ASSERT_EQ(blob(1).size(), s.From);
        // Refused for its key: contents of the new length do not stay.
        std::vector<std::uint8_t> r = at(1);
        f->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(2));
        const std::vector<std::uint8_t> lost = bytes(++seed, s.To);
        EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[1], lost.data(), s.To}}), DBIERR_KEYVIOL);
        EXPECT_EQ(db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);
        EXPECT_EQ(blob(1), now);
        // Accepted: the BLOB holds the new contents exactly.
        r = at(1);
        const std::string name = "Dub " + std::to_string(seed);
        f->fsdSetFieldByIndexAsVariant(r.data(), 3, TVariant(name));
        now = bytes(++seed, s.To);
        EXPECT_EQ(remote->RecordModifyWithBlobs(r.data(), true, {TBlob{4, nr[1], now.data(), s.To}}), 0u);
        EXPECT_EQ(rows.Row(c, at(1).data()), "1|0|1|" + name);
        EXPECT_EQ(blob(1), now);
        EXPECT_EQ(blob(2), bytes(2, 5000)) << "the other record's BLOB is untouched";
      }
    }
    served.Listening.Stop();
  }
}

// Key searches of many keys answer each key in order, a key not found with its own refusal and
// the others whole with their BLOBs: in one request to a server that knows it, in several when its
// reply size is too small for all (a record larger than any reply read piece by piece), and per
// key to a server that does not know it (asked once).
TEST(RemoteInProcess, KeySearchesOfManyKeysAnswerEachKeyInOrderWithItsBlobs) {
  struct TCase {
    const char* Name;
    bool Older;
    std::uint32_t MaxReply;
  };
  for (const TCase& k : {TCase{"server", false, 64u << 20}, TCase{"small replies", false, 20000},
                         TCase{"older server", true, 64u << 20}}) {
    SCOPED_TRACE(k.Name);
    TInProcessServed served(k.Older);
    served.Handler->MaxReply = k.MaxReply;
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
      TScenario rows;
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      // Records 1 to 4; 1 and 3 with a BLOB (3's longer than a reply of the small case), 2 with
      // none, 4 with an empty one.
      std::map<int, std::vector<std::uint8_t>> contents = {
          {1, std::vector<std::uint8_t>(9000, 'a')}, {3, std::vector<std::uint8_t>(70000, 'c')}, {4, {}}};
      for (int id : {1, 2, 3, 4}) {
        std::vector<std::uint8_t> r = rows.Record(c, id, 0, id, "Buk " + std::to_string(id));
        if (contents.count(id)) {
          std::int64_t nr = 0;
          ASSERT_EQ(c->BlobCreate(4, nr), 0u);
          const std::vector<std::uint8_t>& data = contents[id];
          if (!data.empty()) {
            ASSERT_EQ(c->BlobWrite(4, nr, 0, static_cast<std::uint32_t>(data.size()), data.data()), 0u);
          }
          f->SetRecordField(4, r.data(), &nr);
        }
        ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
      }
      const int wanted[] = {3, 9, 1, 2, 4, 1};
      std::vector<std::vector<std::uint8_t>> keyRecs;
      std::vector<const std::uint8_t*> keys;
      for (int id : wanted) keyRecs.push_back(rows.Record(c, id, 0, 0, ""));
      for (const auto& kr : keyRecs) keys.push_back(kr.data());
      const std::int64_t before = served.Listening.Stats.MessagesReceived.load();
      std::vector<TnxRemoteCursor::TFoundRecord> found;
      ASSERT_EQ(remote->RecordsGetForKeys(1, keys, {4}, found), 0u);
      const std::int64_t requests = served.Listening.Stats.MessagesReceived.load() - before;
      ASSERT_EQ(found.size(), std::size(wanted));
      for (std::size_t i = 0; i < found.size(); ++i) {
        const int id = wanted[i];
        SCOPED_TRACE(id);
        if (id == 9) {
          EXPECT_NE(found[i].Status, 0u);
          continue;
        }
        ASSERT_EQ(found[i].Status, 0u);
        EXPECT_EQ(rows.Row(c, found[i].Record.data()), std::to_string(id) + "|0|" + std::to_string(id) + "|Buk " + std::to_string(id));
        if (id == 2) {
          EXPECT_TRUE(found[i].Blobs.empty()) << "a record without a BLOB brings none";
        } else {
          ASSERT_EQ(found[i].Blobs.size(), 1u);
          EXPECT_EQ(found[i].Blobs[0].first, 4);
          EXPECT_EQ(found[i].Blobs[0].second, contents[id]);
        }
      }
      if (k.Older) {
        EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1);
        // Asked again, the client goes per key without asking the older server again.
        ASSERT_EQ(remote->RecordsGetForKeys(1, keys, {4}, found), 0u);
        EXPECT_EQ(found.size(), std::size(wanted));
        EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1);
      } else if (k.MaxReply < 70000) {
        EXPECT_GT(requests, 1) << "the rest of the keys is asked for again";
      } else {
        EXPECT_EQ(requests, 1);
        // Many keys go in requests of a bounded number of keys, each answered whole.
        std::vector<const std::uint8_t*> many;
        for (int i = 0; i < 2500; ++i) many.push_back(keys[static_cast<std::size_t>(i) % keys.size()]);
        const std::int64_t at = served.Listening.Stats.MessagesReceived.load();
        ASSERT_EQ(remote->RecordsGetForKeys(1, many, {}, found), 0u);
        EXPECT_EQ(served.Listening.Stats.MessagesReceived.load() - at, 3) << "1024 keys a request";
        ASSERT_EQ(found.size(), many.size());
        for (std::size_t i = 0; i < found.size(); ++i)
          EXPECT_EQ(found[i].Status == 0, wanted[i % std::size(wanted)] != 9) << i;
      }
      // No keys, or a null key, are no request.
      EXPECT_EQ(remote->RecordsGetForKeys(1, {}, {4}, found), 0u);
      EXPECT_TRUE(found.empty());
      EXPECT_EQ(remote->RecordsGetForKeys(1, {nullptr}, {4}, found), DBIERR_INVALIDPARAM);
    }
    served.Listening.Stop();
  }
}

// Deletes of many keys, each found record deleted only when it meets the conditions against the
// record its key came in, one answer per key in order, in the caller's transaction: in one request
// to a server that knows it, per key to an older one (asked once), the same answers either way.
TEST(RemoteInProcess, DeletesOfManyKeysAnswerEachKeyAndGoInTheCallersTransaction) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
      TScenario rows;
      // Id, group, code: the conditions ask for the stored group equal and the code greater.
      for (auto [id, grp, code] : {std::tuple{1, 0, 10}, {2, 1, 10}, {3, 0, 10}, {4, 0, -1}, {5, 0, 20}})
        ASSERT_EQ(c->RecordInsert(nxltNoLock, rows.Record(c, id, grp, code, "Buk " + std::to_string(id)).data()), 0u);
      using TAnswer = TnxRemoteCursor::TDeleteAnswer;
      struct TCase {
        int Id, Grp, Code;
        bool Deleted;
        const char* Why;
      };
      const TCase cases[] = {
          {1, 0, 5, true, "both conditions met"},       {2, 0, 5, false, "another group"},
          {3, 0, 10, false, "a code not greater"},      {9, 0, 5, false, "no such record"},
          {4, 0, 5, false, "a stored null is not greater"}, {5, 0, 19, true, "both met, after refusals"},
          {1, 0, 5, false, "deleted already in this request"},
      };
      std::vector<std::vector<std::uint8_t>> keyRecs;
      std::vector<const std::uint8_t*> keys;
      for (const TCase& k : cases) keyRecs.push_back(rows.Record(c, k.Id, k.Grp, k.Code, ""));
      for (const auto& kr : keyRecs) keys.push_back(kr.data());
      const std::vector<TnxRemoteCursor::TDeleteCondition> conds = {{1, kdEqual}, {2, kdGreater}};
      const auto walk = [&] {
        EXPECT_EQ(c->SetToBegin(), 0u);
        return rows.Walk(c, true);
      };
      const std::string all = walk();
      std::vector<TAnswer> answers;
      // Taken back with the caller's transaction, then done for good.
      for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_EQ(db->TransactionStart(false, false), 0u);
        const std::int64_t before = served.Listening.Stats.MessagesReceived.load();
        ASSERT_EQ(remote->RecordsDeleteForKeys(1, keys, conds, answers), 0u);
        const std::int64_t requests = served.Listening.Stats.MessagesReceived.load() - before;
        if (!older) {
          EXPECT_EQ(requests, 1);
        }
        ASSERT_EQ(answers.size(), std::size(cases));
        for (std::size_t i = 0; i < answers.size(); ++i) {
          SCOPED_TRACE(cases[i].Why);
          EXPECT_EQ(answers[i].Result, cases[i].Deleted ? TAnswer::Deleted : TAnswer::NotMatched);
        }
        if (commit) {
          ASSERT_EQ(db->TransactionCommit(), 0u);
        } else {
          ASSERT_EQ(db->TransactionRollback(), 0u);
          EXPECT_EQ(walk(), all);
        }
      }
      const std::string left = walk();
      EXPECT_EQ(left.substr(0, left.find(" end ")), "2|1|10|Buk 2;3|0|10|Buk 3;4|0|-|Buk 4;");
      if (older) {
        EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1);
      }
      // A condition the engine cannot compare, a null key: refused before any request.
      const std::int64_t before = served.Listening.Stats.MessagesReceived.load();
      EXPECT_EQ(remote->RecordsDeleteForKeys(1, keys, {{3, kdGreater}}, answers), DBIERR_INVALIDPARAM);
      EXPECT_EQ(remote->RecordsDeleteForKeys(1, {nullptr}, conds, answers), DBIERR_INVALIDPARAM);
      EXPECT_EQ(served.Listening.Stats.MessagesReceived.load(), before);
      EXPECT_EQ(remote->RecordsDeleteForKeys(1, {}, conds, answers), 0u);
      EXPECT_TRUE(answers.empty());
    }
    served.Listening.Stop();
  }
}

// Inserts of many records, each on its own with its own answer in order (a key stored already, or
// given twice in the same call, refused by the unique index while the others go in), in the
// caller's transaction: in one request to a server that knows it, per record to an older one
// (asked once), the same answers either way.
TEST(RemoteInProcess, InsertsOfManyRecordsAnswerEachRecordAndGoInTheCallersTransaction) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
      TScenario rows;
      for (int id : {2, 4}) ASSERT_EQ(c->RecordInsert(nxltNoLock, rows.Record(c, id, 0, 1, "Lípa").data()), 0u);
      struct TCase {
        int Id;
        bool Added;
        const char* Why;
      };
      const TCase cases[] = {{1, true, "a free key"},          {2, false, "a key stored before"},
                             {3, true, "a free key after a refusal"}, {1, false, "a key added earlier in the call"},
                             {4, false, "another key stored before"}, {5, true, "the last one"}};
      std::vector<std::vector<std::uint8_t>> recs;
      std::vector<const std::uint8_t*> of;
      for (const TCase& k : cases) recs.push_back(rows.Record(c, k.Id, 1, k.Id * 10, "Dub " + std::to_string(k.Id)));
      for (const auto& r : recs) of.push_back(r.data());
      const auto walk = [&] {
        EXPECT_EQ(c->SetToBegin(), 0u);
        return rows.Walk(c, true);
      };
      const std::string before = walk();
      std::vector<TnxErrorCode> codes;
      for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_EQ(db->TransactionStart(false, false), 0u);
        const std::int64_t sent = served.Listening.Stats.MessagesReceived.load();
        ASSERT_EQ(remote->RecordsInsertEach(of, codes), 0u);
        if (!older) {
          EXPECT_EQ(served.Listening.Stats.MessagesReceived.load() - sent, 1);
        }
        ASSERT_EQ(codes.size(), std::size(cases));
        for (std::size_t i = 0; i < codes.size(); ++i) {
          SCOPED_TRACE(cases[i].Why);
          if (cases[i].Added) {
            EXPECT_EQ(codes[i], 0u);
          } else {
            EXPECT_EQ(codes[i], static_cast<TnxErrorCode>(DBIERR_KEYVIOL));
          }
        }
        if (commit) {
          ASSERT_EQ(db->TransactionCommit(), 0u);
        } else {
          ASSERT_EQ(db->TransactionRollback(), 0u);
          EXPECT_EQ(walk(), before);
        }
      }
      const std::string after = walk();
      EXPECT_EQ(after.substr(0, after.find(" end ")),
                "1|1|10|Dub 1;2|0|1|Lípa;3|1|30|Dub 3;4|0|1|Lípa;5|1|50|Dub 5;");
      if (older) {
        EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 1);
      }
      const std::int64_t sent = served.Listening.Stats.MessagesReceived.load();
      EXPECT_EQ(remote->RecordsInsertEach({nullptr}, codes), DBIERR_INVALIDPARAM);
      EXPECT_EQ(remote->RecordsInsertEach({}, codes), 0u);
      EXPECT_TRUE(codes.empty());
      EXPECT_EQ(served.Listening.Stats.MessagesReceived.load(), sent);
    }
    served.Listening.Stop();
  }
}

// The mask of a change that sets every bit of the trees' record but the BLOB field's number and
// null mark.
static std::vector<std::uint8_t> AllButTheBlob(TScenario& aRows, TnxAbstractCursor* aCursor) {
  TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
  const auto len = static_cast<std::size_t>(f->RecordLength());
  std::vector<std::uint8_t> noBlob = aRows.Record(aCursor, 0, 0, 0, ""), someBlob = noBlob;
  const std::int64_t ones = -1;
  f->SetRecordField(4, someBlob.data(), &ones);
  std::vector<std::uint8_t> written(len + 4);
  for (std::size_t i = 0; i < len; ++i) written[i] = static_cast<std::uint8_t>(~(noBlob[i] ^ someBlob[i]));
  return written;
}

// Changes of many records found by their keys (the index by group), each laid over the record
// found with the new contents of the BLOB it holds, each with its own answer in order: a change,
// a key that finds nothing, a change refused by the unique index (its BLOB's contents taken back
// with it), a record without a BLOB changed without one, a record changed twice, and a record
// without a BLOB where the change brings contents, after which the answers end. In the caller's
// transaction, in one request to a server that knows it, per record to an older one (asked
// once), the same answers and records either way.
TEST(RemoteInProcess, ChangesOfManyKeysAnswerEachChangeInOrderAndGoInTheCallersTransaction) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older server" : "server");
    TInProcessServed served(older);
    {
      TRemoteClient client(served.Transport());
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      TnxRemoteCursor* remote = nullptr;
      ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
      TScenario rows;
      TnxFieldsDescriptor* f = c->FieldsDescriptor();
      const auto len = static_cast<std::size_t>(f->RecordLength());
      const auto bytes = [](char aFill, std::size_t aLen) { return std::vector<std::uint8_t>(aLen, static_cast<std::uint8_t>(aFill)); };
      // Records 1 to 4 in groups 1 to 4; 1 and 2 hold a BLOB each.
      std::int64_t nr[5] = {};
      for (int id = 1; id <= 4; ++id) {
        ASSERT_EQ(db->TransactionStart(false, false), 0u);
        std::vector<std::uint8_t> r = rows.Record(c, id, id, id, "Buk " + std::to_string(id));
        if (id <= 2) {
          ASSERT_EQ(c->BlobCreate(4, nr[id]), 0u);
          const std::vector<std::uint8_t> first = bytes(static_cast<char>('0' + id), 5000);
          ASSERT_EQ(c->BlobWrite(4, nr[id], 0, 5000, first.data()), 0u);
          f->SetRecordField(4, r.data(), &nr[id]);
        }
        ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
        ASSERT_EQ(db->TransactionCommit(), 0u);
      }
      const auto blob = [&](int aId) {
        std::uint32_t n = 0;
        EXPECT_EQ(c->BlobGetLength(4, nr[aId], n, false), 0u);
        TnxMemoryStream back;
        if (n) {
          EXPECT_EQ(c->BlobRead(4, nr[aId], 0, n, back, false), 0u);
        }
        return std::vector<std::uint8_t>(back.Memory(), back.Memory() + back.Size());
      };
      ASSERT_EQ(c->SwitchToIndex("ByGrp", 0, false), 0u);
      const auto walk = [&] {
        EXPECT_EQ(c->SetToBegin(), 0u);
        std::vector<std::uint8_t> buf(len + 4);
        std::string out;
        while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
          std::int64_t held = 0;
          if (!f->IsRecordFieldNull(4, buf.data())) std::memcpy(&held, buf.data() + f->FieldDescriptor(4)->Offset(), 8);
          out += rows.Row(c, buf.data()) + (held == 0 ? "" : held == nr[1] ? "|b1" : held == nr[2] ? "|b2" : "|b?") + ";";
        }
        return out;
      };
      const std::vector<std::uint8_t> written = AllButTheBlob(rows, c);
      using TAnswer = TnxRemoteCursor::TKeyChangeAnswer;
      struct TCase {
        int Id, Grp, Code;
        const char* Name;
        char Fill;  // the BLOB's new contents, none for 0
        std::size_t Len;
        decltype(TAnswer::Changed) Result;
        TnxErrorCode Answer;
        const char* Why;
      };
      const TCase cases[] = {
          {1, 1, 11, "Dub 1", 'a', 5000, TAnswer::Changed, 0, "a change with contents of the BLOB's length"},
          {9, 9, 99, "Nic", 0, 0, TAnswer::NotFound, DBIERR_RECNOTFOUND, "a key that finds nothing"},
          {1, 2, 22, "Dub 2", 'b', 300, TAnswer::Changed, DBIERR_KEYVIOL, "a change to a stored key, refused"},
          {1, 2, 23, "Dub 2", 'e', 5000, TAnswer::Changed, DBIERR_KEYVIOL,
           "the same over contents of the BLOB's length, refused"},
          {3, 3, 33, "Dub 3", 0, 0, TAnswer::Changed, 0, "no BLOB held, none brought"},
          {1, 1, 44, "Dub 1 znovu", 'c', 7000, TAnswer::Changed, 0, "the first record again, longer contents"},
          {4, 4, 55, "Dub 4", 'd', 10, TAnswer::NotCarried, 0, "contents for a record without a BLOB"},
          {3, 3, 66, "Nedosaženo", 0, 0, TAnswer::Changed, 0, "after the end of the answers"},
      };
      std::vector<std::vector<std::uint8_t>> recs, contents;
      std::vector<TnxRemoteCursor::TKeyChange> changes;
      for (const TCase& k : cases) {
        recs.push_back(rows.Record(c, k.Id, k.Grp, k.Code, k.Name));
        contents.push_back(bytes(k.Fill, k.Len));
      }
      for (std::size_t i = 0; i < std::size(cases); ++i)
        changes.push_back({recs[i].data(), written.data(),
                           {TnxRemoteCursor::TKeyChangeBlob{4, cases[i].Fill != 0, contents[i].data(),
                                                            static_cast<std::uint32_t>(contents[i].size())}}});
      const std::string before = walk();
      EXPECT_EQ(before, "1|1|1|Buk 1|b1;2|2|2|Buk 2|b2;3|3|3|Buk 3;4|4|4|Buk 4;");
      std::vector<TAnswer> answers;
      for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_EQ(db->TransactionStart(false, false), 0u);
        const std::int64_t sent = served.Listening.Stats.MessagesReceived.load();
        ASSERT_EQ(remote->RecordsModifyForKeys(1, true, changes, answers), 0u);
        if (!older) {
          EXPECT_EQ(served.Listening.Stats.MessagesReceived.load() - sent, 1);
        }
        ASSERT_EQ(answers.size(), std::size(cases) - 1) << "the answers end with the change not carried";
        for (std::size_t i = 0; i < answers.size(); ++i) {
          SCOPED_TRACE(cases[i].Why);
          EXPECT_EQ(answers[i].Result, cases[i].Result);
          if (cases[i].Result == TAnswer::NotFound) {
            EXPECT_NE(answers[i].Code, 0u);
          } else {
            EXPECT_EQ(answers[i].Code, cases[i].Answer);
          }
        }
        std::int32_t level = -1;
        ASSERT_EQ(db->TransactionGetLevel(level), 0u);
        EXPECT_EQ(level, 0) << "the caller's transaction goes on";
        if (commit) {
          ASSERT_EQ(db->TransactionCommit(), 0u);
        } else {
          ASSERT_EQ(db->TransactionRollback(), 0u);
          EXPECT_EQ(walk(), before);
          EXPECT_EQ(blob(1), bytes('1', 5000));
        }
      }
      EXPECT_EQ(walk(), "1|1|44|Dub 1 znovu|b1;2|2|2|Buk 2|b2;3|3|33|Dub 3;4|4|4|Buk 4;");
      EXPECT_EQ(blob(1), bytes('c', 7000));
      EXPECT_EQ(blob(2), bytes('2', 5000)) << "the refused change's contents went back with it";
      if (older) {
        EXPECT_EQ(static_cast<TOlderHandler*>(served.Handler.get())->Refused.load(), 2)
            << "each of the two requests asked once; then the client sent the steps itself";
      }
      const std::int64_t sent = served.Listening.Stats.MessagesReceived.load();
      EXPECT_EQ(remote->RecordsModifyForKeys(1, true, {TnxRemoteCursor::TKeyChange{nullptr, written.data(), {}}}, answers),
                DBIERR_INVALIDPARAM);
      EXPECT_EQ(remote->RecordsModifyForKeys(
                    1, true, {TnxRemoteCursor::TKeyChange{recs[0].data(), written.data(), {{3, false, nullptr, 0}}}},
                    answers),
                DBIERR_INVALIDPARAM)
          << "a field that is no BLOB";
      EXPECT_EQ(remote->RecordsModifyForKeys(1, true, {}, answers), 0u);
      EXPECT_TRUE(answers.empty());
      EXPECT_EQ(served.Listening.Stats.MessagesReceived.load(), sent);
    }
    served.Listening.Stop();
  }
}

// A BLOB kept in a file refuses a write over its contents: a change of the same length goes the
// general way in a level of its own (the cut makes the file contents), and the caller's
// transaction stays sound to be committed.
TEST(RemoteInProcess, AChangeOverABlobKeptInAFileGoesTheGeneralWay) {
  TInProcessServed served(false);
  {
    TRemoteClient client(served.Transport());
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    TnxRemoteCursor* remote = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTreesOverTheClient(client, db, c, remote));
    TScenario rows;
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::ofstream(served.Data.Path + "/db/kmen.bin", std::ios::binary) << std::string(300, 'f');
    std::int64_t nr = 0;
    ASSERT_EQ(db->TransactionStart(false, false), 0u);
    std::vector<std::uint8_t> r = rows.Record(c, 1, 1, 1, "Lípa");
    ASSERT_EQ(c->BlobCreateFile(4, "kmen.bin", nr), 0u);
    f->SetRecordField(4, r.data(), &nr);
    ASSERT_EQ(c->RecordInsert(nxltNoLock, r.data()), 0u);
    ASSERT_EQ(db->TransactionCommit(), 0u);
    std::uint32_t have = 0;
    ASSERT_EQ(c->BlobGetLength(4, nr, have, false), 0u);
    ASSERT_EQ(have, 300u) << "the file's contents are read as the BLOB's";
    const std::vector<std::uint8_t> written = AllButTheBlob(rows, c);
    const std::vector<std::uint8_t> rec = rows.Record(c, 1, 1, 11, "Lípa 2"), contents(300, 'n');
    std::vector<TnxRemoteCursor::TKeyChangeAnswer> answers;
    ASSERT_EQ(c->SwitchToIndex("ByGrp", 0, false), 0u);
    ASSERT_EQ(db->TransactionStart(false, false), 0u);
    ASSERT_EQ(remote->RecordsModifyForKeys(
                  1, true, {{rec.data(), written.data(), {{4, true, contents.data(), 300}}}}, answers),
              0u);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Result, TnxRemoteCursor::TKeyChangeAnswer::Changed);
    EXPECT_EQ(answers[0].Code, 0u);
    EXPECT_EQ(db->TransactionCommit(), 0u) << "the refused write over the file left the transaction sound";
    TnxMemoryStream back;
    ASSERT_EQ(c->BlobRead(4, nr, 0, 300, back, false), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(back.Memory(), back.Memory() + back.Size()), contents);
  }
  served.Listening.Stop();
}

// The in-process transport: the server lives in this process and no socket is opened; the same
// catalogue answers as the embedded engine does.
TEST(RemoteInProcess, AnswersAsTheEmbeddedEngineWithoutASocket) {
  TInProcessServed served;
  TnxInProcessServerTransport& listening = served.Listening;
  {
    TRemoteClient refused(served.Transport());
    EXPECT_EQ(refused.Login(kUser, "spatne"), DBIERR_NX_BADLOGIN);
    EXPECT_EQ(listening.SessionCount(), 0u) << "a refused login leaves no connection";
  }
  TRemoteClient client(served.Transport());
  ASSERT_EQ(client.Login(), 0u);
  EXPECT_EQ(listening.SessionCount(), 1u);
  TScenario remote;
  remote.Run(client.Session, "db");

  TSqlEmbedded embedded;
  TTempFolder folder;
  TScenario local;
  TnxServerSession* s = embedded.E.Session();
  local.Run(s, folder.Path);
  TnxAbstractServerObject::Close(s);
  ASSERT_EQ(remote.Trace.size(), local.Trace.size());
  for (std::size_t i = 0; i < local.Trace.size(); ++i) EXPECT_EQ(remote.Trace[i], local.Trace[i]) << i;
  EXPECT_TRUE(remote.BlobSame);

  // Stopping the listening side ends the session; the client sees a lost connection.
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(client.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
  listening.Stop();
  EXPECT_EQ(served.Handler->SessionCount(), 0u);
  TStringList tables;
  EXPECT_EQ(db->TableGetList(tables), DBIERR_NX_LOSTCONNECTION);
}

TEST(RemoteInProcess, WithoutAServerEveryLoginIsLost) {
  TnxInProcessClientTransport t;
  TStringList names;
  t.GetServerNames(names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_THROW(t.Start(), EnxTransportException);
  t.OnAttachTo = [](const Ref<InxInProcTransport>&) { return Ref<InxInProcTransport>(); };
  t.GetServerNames(names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0], "Internal");
  t.Start();
  std::uint32_t version = 0, session = 0;
  EXPECT_EQ(t.EstablishConnection(kUser, kPassword, 1000, nxEngineVersion, version, session), DBIERR_NX_LOSTCONNECTION);
  TnxErrorCode got = 0;
  bool called = false;
  t.Request(0x1234, 0, 260, 1000, nullptr, 0, [&](std::uint32_t, TnxErrorCode aErr, const std::uint8_t* aData, std::size_t aLen) {
    called = true;
    got = aErr;
    EXPECT_EQ(aData, nullptr);
    EXPECT_EQ(aLen, 0u);
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(got, DBIERR_NX_LOSTCONNECTION);

  TnxRegisteredCOMTransport registered;
  EXPECT_FALSE(TnxRegisteredCOMTransport::Supported());
  EXPECT_THROW(registered.Start(), EnxTransportException);
  EXPECT_FALSE(registered.Started());
}

TEST_F(RemoteServer, KillAmidATransactionKeepsOnlyCommittedWork) {
  auto open = [&](TRemoteClient& aClient, TnxAbstractDatabase*& aDb, TnxAbstractCursor*& aCursor, bool aBuild) {
    ASSERT_EQ(aClient.Login(), 0u);
    ASSERT_EQ(aClient.Session->DatabaseOpen(aDb, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
    if (aBuild) {
      TnxDataDictionary dict;
      Layout(dict);
      ASSERT_EQ(aDb->TableBuild(false, "Stromy", "", &dict, tsPersistent, false), 0u);
    }
    ASSERT_EQ(aDb->CursorOpen(aCursor, "Stromy", "", omReadWrite, smShared, 10000, false), 0u);
  };
  TScenario rows;
  {
    TRemoteClient client(Server);
    TnxAbstractDatabase* db = nullptr;
    TnxAbstractCursor* c = nullptr;
    open(client, db, c, true);
    ASSERT_EQ(db->TransactionStart(true, false), 0u);
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(c->RecordInsert(nxltNoLock, rows.Record(c, i, 1, i, "Javor").data()), 0u);
    ASSERT_EQ(db->TransactionCommit(), 0u);
    ASSERT_EQ(db->TransactionStart(true, false), 0u);
    for (int i = 11; i <= 15; ++i) ASSERT_EQ(c->RecordInsert(nxltNoLock, rows.Record(c, i, 2, i, "Jasan").data()), 0u);

    Server.Kill(SIGKILL);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(db->TransactionCommit(), DBIERR_NX_LOSTCONNECTION);
    std::uint32_t count = 0;
    EXPECT_EQ(c->GetRecordCount(count, false), DBIERR_NX_LOSTCONNECTION);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 10000) << "the client must not hang";
  }
  ASSERT_TRUE(Server.Start()) << "restart on the same port";
  TRemoteClient again(Server);
  TnxAbstractDatabase* db = nullptr;
  TnxAbstractCursor* c = nullptr;
  open(again, db, c, false);
  std::uint32_t count = 0;
  EXPECT_EQ(c->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 10u);
  std::printf("[kill korvi-server amid a transaction] 1 kill, 1 commit of 10 rows acknowledged, %u rows after the "
              "restart (the unacknowledged transaction's 5 must not be among them)\n",
              count);
}

// SIGTERM while clients commit and long statements run: the server ends within a few seconds
// (its running statements are cancelled, not waited for), and every commit it acknowledged is
// there after a restart.
TEST_F(RemoteServer, TermUnderLoadEndsSoonAndKeepsEveryCommit) {
  constexpr int kRows = 300, kWriters = 4, kLongOnes = 2;
  TScenario helper;
  {
    TRemoteClient setup(Server);
    ASSERT_EQ(setup.Login(), 0u);
    TnxAbstractDatabase* db = nullptr;
    ASSERT_EQ(setup.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
    TnxDataDictionary dict;
    Layout(dict);
    // The writers' table, and the rows the long statements join (a table of their own, so that
    // the writers never wait for them).
    ASSERT_EQ(db->TableBuild(false, "Stromy", "", &dict, tsPersistent, false), 0u);
    ASSERT_EQ(db->TableBuild(false, "Rady", "", &dict, tsPersistent, false), 0u);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(db->CursorOpen(c, "Rady", "", omReadWrite, smShared, 10000, false), 0u);
    ASSERT_EQ(db->TransactionStart(false, false), 0u);
    for (int i = 1; i <= kRows; ++i) ASSERT_EQ(c->RecordInsert(nxltNoLock, helper.Record(c, i, i % 5, i % 7, "Lípa").data()), 0u);
    ASSERT_EQ(db->TransactionCommit(), 0u);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::mutex ackLock;
  std::vector<int> acknowledged;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      TRemoteClient client(Server);
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractCursor* c = nullptr;
      if (client.Login() || client.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000) ||
          db->CursorOpen(c, "Stromy", "", omReadWrite, smShared, 10000, false))
        return;
      for (int id = 100000 * (w + 1); !stop.load(); ++id) {
        if (db->TransactionStart(false, false) != 0) break;
        if (c->RecordInsert(nxltNoLock, helper.Record(c, id, 9, 9, "Buk").data()) != 0) break;
        if (db->TransactionCommit() != 0) break;
        std::lock_guard<std::mutex> g(ackLock);
        acknowledged.push_back(id);
      }
    });
  for (int l = 0; l < kLongOnes; ++l)
    threads.emplace_back([&] {
      TRemoteClient client(Server);
      TnxAbstractDatabase* db = nullptr;
      TnxAbstractStatement* st = nullptr;
      if (client.Login() || client.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadOnly, smShared, 60000) ||
          db->StatementAlloc(st, 60000))
        return;
      TnxMemoryStream out;
      TnxAbstractCursor* result = nullptr;
      running++;
      if (st->Prepare(stQuery, u"SELECT COUNT(*) FROM Rady a, Rady b, Rady c, Rady d "
                               u"WHERE a.Code + b.Code + c.Code + d.Code < 0", &out) == 0)
        st->Exec(result, omReadOnly, nullptr);
    });
  while (running.load() < kLongOnes) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The stop comes with commits acknowledged, however slowly a loaded machine lets the writers
  // start (the minute bounds a hang only).
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < limit;) {
    {
      std::lock_guard<std::mutex> g(ackLock);
      if (!acknowledged.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto t0 = std::chrono::steady_clock::now();
  Server.Kill(SIGTERM);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  stop = true;
  for (auto& t : threads) t.join();
  // A generous bound for a loaded machine: without the mend it took the statements' minute.
  EXPECT_LT(took, 20000) << "the server waited for its statements";
  EXPECT_GT(acknowledged.size(), 0u);

  ASSERT_TRUE(Server.Start()) << "restart on the same port";
  TRemoteClient again(Server);
  ASSERT_EQ(again.Login(), 0u);
  TnxAbstractDatabase* db = nullptr;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(again.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadOnly, smShared, 10000), 0u);
  ASSERT_EQ(db->CursorOpen(c, "Stromy", "", omReadOnly, smShared, 10000, false), 0u);
  std::set<int> ids;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
  ASSERT_EQ(c->SetToBegin(), 0u);
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0)
    ids.insert(c->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
  int missing = 0;
  for (int id : acknowledged) missing += ids.count(id) == 0;
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged commits";
  std::printf("[SIGTERM korvi-server under load] took %lld ms; %zu commits acknowledged, %d of them lost\n",
              static_cast<long long>(took), acknowledged.size(), missing);
}

namespace {

// Resident memory of a process in KiB.
long ResidentKiB(pid_t aPid) {
  std::ifstream in("/proc/" + std::to_string(aPid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

TEST_F(RemoteServer, LoadOfFiftyClientsKeepsTheSums) {
  constexpr int kAccounts = 200, kStart = 1000, kThreads = 50;
  TScenario helper;
  TRemoteClient setup(Server);
  ASSERT_EQ(setup.Login(), 0u);
  TnxAbstractDatabase* db = nullptr;
  ASSERT_EQ(setup.Session->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 10000), 0u);
  TnxDataDictionary dict;
  Layout(dict);
  ASSERT_EQ(db->TableBuild(false, "Ucty", "", &dict, tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Ucty", "", omReadWrite, smShared, 10000, false), 0u);
  for (int i = 1; i <= kAccounts; ++i)
    ASSERT_EQ(c->RecordInsert(nxltNoLock, helper.Record(c, i, kStart, 0, "Účet").data()), 0u);

  auto sumOf = [&](TnxAbstractCursor* aCursor, std::int64_t& aSum, int& aRows) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(aCursor->FieldsDescriptor()->RecordLength()) + 4);
    aSum = 0;
    aRows = 0;
    TnxErrorCode r = aCursor->SetToBegin();
    while (r == 0 && (r = aCursor->RecordGetNext(nxltNoLock, buf.data())) == 0) {
      aSum += aCursor->FieldsDescriptor()->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInteger();
      ++aRows;
    }
    return r == DBIERR_EOF ? 0 : r;
  };

  std::atomic<int> unexpected{0}, transfers{0}, refusals{0}, reads{0};
  std::mutex noteLock;
  std::string firstUnexpected;
  std::map<TnxErrorCode, int> refusalCodes;
  auto round = [&](int aSeconds) {
    std::vector<std::thread> threads;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        TnxRemoteServerEngine engine;
        engine.SetTransport(setup.Transport.get());
        TnxAbstractSession* s = nullptr;
        TnxAbstractDatabase* d = nullptr;
        TnxAbstractCursor* k = nullptr;
        auto bad = [&](const std::string& aWhat, TnxErrorCode aCode) {
          unexpected++;
          std::lock_guard<std::mutex> g(noteLock);
          if (firstUnexpected.empty()) firstUnexpected = aWhat + " " + std::to_string(aCode);
        };
        if (TnxErrorCode r = engine.SessionOpen(s, kUser, kPassword, "", 10000)) return bad("login", r);
        if (TnxErrorCode r = s->DatabaseOpen(d, "Path", "db", nullptr, omReadWrite, smShared, 2000)) return bad("db", r);
        if (TnxErrorCode r = d->CursorOpen(k, "Ucty", "", omReadWrite, smShared, 2000, false)) return bad("cursor", r);
        k->SwitchToIndex("ById", 0, false);
        std::mt19937 rng(static_cast<unsigned>(t * 7919 + 1));
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(k->FieldsDescriptor()->RecordLength()) + 4);
        TnxFieldsDescriptor* f = k->FieldsDescriptor();
        while (std::chrono::steady_clock::now() < until) {
          if (rng() % 2) {
            std::int64_t sum;
            int rows;
            if (TnxErrorCode r = sumOf(k, sum, rows)) bad("read", r);
            reads++;
            continue;
          }
          int a = static_cast<int>(rng() % kAccounts) + 1, b = static_cast<int>(rng() % kAccounts) + 1;
          if (a == b) continue;
          int amount = static_cast<int>(rng() % 50);
          TnxErrorCode r = d->TransactionStart(true, false);
          if (r) {
            bad("start", r);
            continue;
          }
          // Locks in the order of the accounts, as careful clients take them.
          std::pair<int, int> steps[2] = {{a, -amount}, {b, amount}};
          if (a > b) std::swap(steps[0], steps[1]);
          for (auto [id, delta] : steps) {
            if (r) break;
            auto key = helper.Record(k, id, 0, 0, "");
            r = k->SetToKey(skaEqualFirst, 1, 0, false, key.data());
            if (!r) r = k->RecordGetNext(nxltWriteLock, buf.data());
            if (!r) {
              std::int32_t bal = f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsInteger();
              f->fsdSetFieldByIndexAsVariant(buf.data(), 1, TVariant(bal + delta));
              r = k->RecordModify(buf.data(), true);
            }
          }
          if (!r) r = d->TransactionCommit();
          if (r) {
            d->TransactionRollback();
            // Lock refusals are the expected answers of a busy table.
            if (r == DBIERR_LOCKED || r == DBIERR_LOCKTIMEOUT || r == DBIERR_FILELOCKED || r == DBIERR_RECLOCKFAILED ||
                r == DBIERR_CONFLICTINGLOCKSESSION || r == DBIERR_NX_TIMEOUT || r == DBIERR_DEADLOCK)
            {
              refusals++;
              std::lock_guard<std::mutex> g(noteLock);
              refusalCodes[r]++;
            } else
              bad("transfer", r);
          } else {
            transfers++;
          }
        }
        TnxAbstractServerObject::Free(s);
      });
    }
    for (auto& th : threads) th.join();
  };

  round(3);
  long after1 = ResidentKiB(Server.Pid);
  round(3);
  long after2 = ResidentKiB(Server.Pid);
  EXPECT_EQ(unexpected.load(), 0) << firstUnexpected;
  // The engine serialises writers of one table, so most transfers meet a lock; some must pass.
  EXPECT_GT(transfers.load(), 0);
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer slows every access tenfold or more: the same seconds hold fewer reads.
  EXPECT_GT(reads.load(), 10);
#else
  EXPECT_GT(reads.load(), 50);
#endif
  std::int64_t sum = 0;
  int rows = 0;
  ASSERT_EQ(sumOf(c, sum, rows), 0u);
  EXPECT_EQ(rows, kAccounts);
  EXPECT_EQ(sum, std::int64_t(kAccounts) * kStart) << "nothing lost";
  // The second round of the same work leaves the server's memory where the first left it (not
  // measurable under the address sanitizer, whose quarantine keeps freed memory on purpose, nor
  // under the thread sanitizer, whose history of every access grows with the work).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(after2 - after1, 16 * 1024) << after1 << " KiB then " << after2 << " KiB";
#endif
  std::printf("load: %d transfers, %d reads, %d lock refusals; server %ld KiB after round 1, %ld KiB after round 2\n",
              transfers.load(), reads.load(), refusals.load(), after1, after2);
  for (auto [code, n] : refusalCodes) std::printf("  refusal %u: %d\n", code, n);
}

TEST(RemoteServerSettings, UnsafeOrBrokenSettingsStopTheStart) {
  struct Case {
    const char* Name;
    std::string Text;
    mode_t Mode;
  } cases[] = {
      {"readable by others", "[server]\nport=0\n", 0644},
      {"writable by the group", "[server]\nport=0\n", 0620},
      {"unknown key", "[server]\nport=0\ncolor=green\n", 0600},
      {"port out of range", "[server]\nport=70000\n", 0600},
      {"user without a hash", "[server]\nport=0\n[users]\njana=heslo\n", 0600},
  };
  for (const Case& c : cases) {
    TServerProcess p(kProgram);
    std::ofstream(p.Settings, std::ios::trunc) << c.Text;
    ::chmod(p.Settings.c_str(), c.Mode);
    EXPECT_FALSE(p.Start()) << c.Name;
  }
}
