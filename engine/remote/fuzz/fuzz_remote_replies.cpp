// The client's readers of replies: a remote session whose server answers every request with bytes
// from the fuzzer (any error code, any body), through the real pooled transport and remote
// objects. Whatever comes back, each operation returns a code; nothing reads past a reply or
// trusts a size in it, dictionaries included.
//
// Input: replies, each: one byte choosing the error code, two bytes of length, and the body.

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/transport/nxtrTransport.h"

using namespace korvi;

namespace {

struct TInput {
  const std::uint8_t* p = nullptr;
  std::size_t n = 0, pos = 0;
  // The next reply: its code and body.
  void Next(std::uint16_t& aCode, std::vector<std::uint8_t>& aBody) {
    static const std::uint16_t codes[] = {0, 0, 0, 0, 8706, 9990, 10024, 11276, 15522};
    aBody.clear();
    if (pos + 3 > n) {
      aCode = 0;
      return;
    }
    aCode = codes[p[pos] % (sizeof codes / sizeof codes[0])];
    std::size_t len = std::min<std::size_t>(p[pos + 1] | (p[pos + 2] << 8), n - pos - 3);
    aBody.assign(p + pos + 3, p + pos + 3 + len);
    pos += 3 + len;
  }
};
TInput gInput;

// A server in a channel: the handshake and login as a real one, then the fuzzer's replies.
class TFakeServer : public TnxChannel {
public:
  bool ReadExact(void* aBuffer, std::size_t aLen, std::uint32_t) override {
    if (out.size() < aLen) return false;
    std::memcpy(aBuffer, out.data(), aLen);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(aLen));
    return true;
  }
  bool WriteAll(const void* aBuffer, std::size_t aLen) override {
    if (aLen < nxHeaderSize) return false;
    TnxBaseHeader h = nxReadHeader(static_cast<const std::uint8_t*>(aBuffer));
    TnxBaseHeader a;
    a.bhMsgID = h.bhMsgID;
    a.bhTransportID = 1;
    a.bhSessionID = h.bhSessionID;
    std::vector<std::uint8_t> body;
    switch (h.bhMsgType) {
      case nxmtOpenTransport:
        a.bhMsgType = nxmtTransportReply;
        body = {7, 0, 0, 0};
        break;
      case nxmtAttachConnection: a.bhMsgType = nxmtTransportReply; break;
      case nxmtOpenSession:
        a.bhMsgType = nxmtSessionReply;
        body = {1, 0, 0, 0, 0xD7, 0xAF, 0, 0};
        break;
      case nxmtRequest: {
        a.bhMsgType = nxmtReply;
        std::uint16_t code = 0;
        gInput.Next(code, body);
        a.bhErrorCode = code;
        break;
      }
      default: return true;  // posts, heartbeats and closes get no answer
    }
    std::vector<std::uint8_t> m = nxBuildMessage(a, body.data(), body.size());
    out.insert(out.end(), m.begin(), m.end());
    return true;
  }
  void ForceDisconnect() override {}
  std::string RemoteAddress() override { return "fuzz"; }

private:
  std::vector<std::uint8_t> out;
};

class TFakeTransport : public TnxPooledClientTransport {
public:
  std::unique_ptr<TnxChannel> Connect(std::uint32_t) override { return std::make_unique<TFakeServer>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  gInput = TInput{aData, aSize, 0};
  TFakeTransport t;
  t.HeartbeatInterval = 0;
  TnxRemoteServerEngine engine;
  engine.SetTransport(&t);
  TnxAbstractSession* s = nullptr;
  if (engine.SessionOpen(s, "fuzz", "fuzz", "", 1000) != 0 || !s) return 0;
  std::string text;
  TStringList list;
  std::vector<TnxAliasDescriptor> aliases;
  s->OptionGet("x", text);
  s->OptionList(list);
  s->AliasGetList(aliases);
  s->GetRegisteredClassList(setIndicesEngines, list);
  TnxAbstractTransContext* ctx = nullptr;
  s->TransContextCreate(ctx, 1000);
  TnxAbstractDatabase* db = nullptr;
  if (s->DatabaseOpen(db, "Path", "db", nullptr, omReadWrite, smShared, 1000) == 0 && db) {
    std::int32_t level = 0;
    db->TransactionGetLevel(level);
    db->TableGetList(list);
    TnxDataDictionary dict;
    db->TableGetDictionary("T", "", &dict);
    bool exists = false;
    db->TableExists("T", "", exists, false);
    std::int64_t free = 0;
    db->GetFreespace(free);
    db->GetPath(text);
    TnxMemoryStream a, b, c, d;
    TnxAbstractCursor* result = nullptr;
    TnxStatementExecDirectPhase phase;
    db->StatementExecDirect(1000, stQuery, u"SELECT 1", &a, nullptr, &b, result, omReadOnly, &c, &d, phase);
    TnxAbstractCursor* cur = nullptr;
    if (db->CursorOpen(cur, "T", "", omReadWrite, smShared, 1000, false) == 0 && cur) {
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(cur->FieldsDescriptor()->RecordLength()) + 4);
      cur->RecordGetNext(nxltNoLock, buf.data());
      cur->RecordGet(nxltNoLock, buf.data());
      std::vector<std::uint8_t> bm(64);
      cur->GetBookmark(bm.data(), 16);
      int cmp = 0;
      cur->CompareBookmarks(bm.data(), bm.data(), 16, cmp);
      TnxLockPresent lp;
      cur->RecordIsLocked(nxltWriteLock, lp);
      std::uint32_t count = 0;
      cur->GetRecordCount(count, false);
      cur->SwitchToIndex("ById", 0, false);
      cur->TableStreamGetList(list);
      TnxMemoryStream stream;
      cur->TableStreamRead("x", stream);
      cur->BlobRead(0, 1, 0, 10, stream, false);
      std::uint32_t len = 0;
      cur->BlobGetLength(0, 1, len, false);
      TnxMemoryStream batch;
      cur->RecordGetBatch(4096, 0, batch, 0, true);
      TnxAbstractTaskInfo* task = nullptr;
      if (cur->GetRecordCountAsync(task) == 0 && task) {
        bool done = false;
        TnxTaskStatus st;
        task->GetStatus(done, st);
        TnxAbstractServerObject::Free(task);
      }
      TnxAbstractCursor* twin = nullptr;
      if (cur->Duplicate(omReadOnly, twin) == 0 && twin) TnxAbstractServerObject::Free(twin);
    }
  }
  TnxAbstractServerObject::Free(s);
  engine.SetActive(false);
  t.Stop();
  return 0;
}
